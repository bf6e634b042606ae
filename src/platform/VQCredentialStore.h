#pragma once
// The protected credential store: one secret text per item name (the access token, the remembered
// password). The real store is the desktop's Secret Service; when none is installed, secrets live
// in memory for the run only. Secrets are never written to the settings file.
//
// Nobody waits for the store: every answer comes through its callback on the main thread, at once
// from a store without input or output (the in-memory one), later from the event loop from the
// Secret Service. Callers must take either.

#include <QString>

#include <functional>
#include <map>
#include <optional>

class VQCredentialStore {
 public:
  using ReadDone = std::function<void(std::optional<QString> secret)>;
  using WriteDone = std::function<void(bool ok)>;

  virtual ~VQCredentialStore() = default;
  virtual void read(const QString& name, ReadDone done) = 0;
  virtual void write(const QString& name, const QString& secret, WriteDone done = {}) = 0;
  virtual void remove(const QString& name, WriteDone done = {}) = 0;

  static VQCredentialStore& current();
  static void setCurrent(VQCredentialStore* store);  // nullptr restores the in-memory store
};

class VQMemoryCredentialStore : public VQCredentialStore {
 public:
  void read(const QString& name, ReadDone done) override {
    if (done) done(readItem(name));
  }
  void write(const QString& name, const QString& secret, WriteDone done = {}) override {
    const bool ok = writeItem(name, secret);
    if (done) done(ok);
  }
  void remove(const QString& name, WriteDone done = {}) override {
    const bool ok = removeItem(name);
    if (done) done(ok);
  }

  // Direct access, for the seeds and checks of tests.
  bool writeItem(const QString& name, const QString& secret) {
    items_[name] = secret;
    ++writes_;
    return true;
  }
  std::optional<QString> readItem(const QString& name) const {
    auto it = items_.find(name);
    if (it == items_.end()) return std::nullopt;
    return it->second;
  }
  bool removeItem(const QString& name) { return items_.erase(name) > 0; }
  const std::map<QString, QString>& items() const { return items_; }
  int writes() const { return writes_; }

 private:
  std::map<QString, QString> items_;
  int writes_ = 0;
};
