#pragma once
// User defaults: small per-user settings kept in an INI file under the configuration folder
// (XDG_CONFIG_HOME/vqchat/vqchat.conf). Secrets never go here: they belong to the credential store.

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace VQDefaultsKey {
inline const QString myUserId = QStringLiteral("myUserId");
inline const QString myUserLoginName = QStringLiteral("myUserLoginName");
inline const QString myUserNickname = QStringLiteral("myUserNickname");
inline const QString companyId = QStringLiteral("companyId");
inline const QString kLocalLanguage = QStringLiteral("kLocalLanguage");
inline const QString isEncrypt = QStringLiteral("isEncrypt");
inline const QString chatVideoSize = QStringLiteral("chatVideoSize");
// The telephone number of the deployment's special account; empty (the default) when it has none.
inline const QString specialAccountTelephone = QStringLiteral("specialAccountTelephone");
// The largest answer of the JSON API the client reads, in bytes; absent or not positive: 4 MiB.
inline const QString apiAnswerBytes = QStringLiteral("apiAnswerBytes");
}  // namespace VQDefaultsKey

class VQUserDefaults {
 public:
  // The defaults of the configuration folder, opened on first use and kept: the store asks for
  // them on every operation. reset() lets them go (written out first), so that the next use opens
  // the file of the configuration folder of that moment; the test harness runs it (through
  // VQResetHooks) whenever a test gets fresh folders.
  static VQUserDefaults& standard();
  static void reset();

  // "myUserId" of standard(), read once and kept in step with every change made through
  // setObject / removeObjectForKey. Null when nobody is signed in.
  static const QString& myUserId();

  QVariant objectForKey(const QString& key) const;
  QString stringForKey(const QString& key) const;  // null when absent
  qint64 integerForKey(const QString& key) const;  // 0 when absent
  bool boolForKey(const QString& key) const;       // false when absent
  bool contains(const QString& key) const;
  void setObject(const QString& key, const QVariant& value);
  void removeObjectForKey(const QString& key);
  void synchronize();

  QString filePath() const;
  static QString configFolder();  // <config>/vqchat

 private:
  explicit VQUserDefaults(const QString& path);
  void keepInStep(const QString& key);
  std::unique_ptr<QSettings> settings_;
  QString path_;
  QString myUserId_;
};
