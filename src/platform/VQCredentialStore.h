#pragma once
// The protected credential store: one secret text per item name (the access token, the remembered
// password). The real store is the desktop's Secret Service; when none is installed, secrets live
// in memory for the run only. Secrets are never written to the settings file.

#include <QString>

#include <map>
#include <optional>

class VQCredentialStore {
 public:
  virtual ~VQCredentialStore() = default;
  virtual bool writeItem(const QString& name, const QString& secret) = 0;
  virtual std::optional<QString> readItem(const QString& name) = 0;
  virtual bool removeItem(const QString& name) = 0;

  static VQCredentialStore& current();
  static void setCurrent(VQCredentialStore* store);  // nullptr restores the in-memory store
};

class VQMemoryCredentialStore : public VQCredentialStore {
 public:
  bool writeItem(const QString& name, const QString& secret) override {
    items_[name] = secret;
    ++writes_;
    return true;
  }
  std::optional<QString> readItem(const QString& name) override {
    auto it = items_.find(name);
    if (it == items_.end()) return std::nullopt;
    return it->second;
  }
  bool removeItem(const QString& name) override { return items_.erase(name) > 0; }
  const std::map<QString, QString>& items() const { return items_; }
  int writes() const { return writes_; }

 private:
  std::map<QString, QString> items_;
  int writes_ = 0;
};
