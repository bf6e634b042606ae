/*
 * Reads and writes settings through one QSettings object that standard() opens on demand and
 * reset() writes out and drops. The user id is also held in memory, refreshed by keepInStep()
 * after each set or remove, so that reading it needs no lookup. References from standard() and
 * myUserId() point into the current instance and end with reset(); copy what must last longer.
 */
#include "VQUserDefaults.h"

#include <QDir>
#include <QStandardPaths>

#include "VQResetHooks.h"

QString VQUserDefaults::configFolder() {
  // The generic location carries no application name, so the client's own folder is appended.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vqchat");
}

namespace {
std::unique_ptr<VQUserDefaults>& instance() {
  static std::unique_ptr<VQUserDefaults> current;
  return current;
}
}  // namespace

VQUserDefaults& VQUserDefaults::standard() {
  // A static initialiser runs once, so the hook is registered a single time however often the
  // instance is reopened.
  static const bool hooked = [] {
    // Written out and let go before the folders of a test are removed.
    VQResetHooks::add(&VQUserDefaults::reset);
    return true;
  }();
  (void)hooked;
  auto& current = instance();
  if (!current) {
    QDir().mkpath(configFolder());
    current.reset(new VQUserDefaults(configFolder() + QStringLiteral("/vqchat.conf")));
  }
  return *current;
}

void VQUserDefaults::reset() {
  auto& current = instance();
  // Nothing is opened just to be closed: without an instance reset() does nothing.
  if (current) current->synchronize();
  current.reset();
}

const QString& VQUserDefaults::myUserId() { return standard().myUserId_; }

void VQUserDefaults::keepInStep(const QString& key) {
  // Reads the value back from the settings, so it must run after the change; a removed key gives a
  // null id.
  if (key == VQDefaultsKey::myUserId) myUserId_ = stringForKey(VQDefaultsKey::myUserId);
}

VQUserDefaults::VQUserDefaults(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)), path_(path) {
  keepInStep(VQDefaultsKey::myUserId);
}

QVariant VQUserDefaults::objectForKey(const QString& key) const { return settings_->value(key); }

QString VQUserDefaults::stringForKey(const QString& key) const {
  const QVariant v = settings_->value(key);
  if (!v.isValid()) return QString();
  return v.toString();
}

// Gives 0 for text that isn't a number as well as for an absent key.
qint64 VQUserDefaults::integerForKey(const QString& key) const { return settings_->value(key).toLongLong(); }

bool VQUserDefaults::boolForKey(const QString& key) const {
  const QVariant v = settings_->value(key);
  if (!v.isValid()) return false;
  // An INI file returns values as text, so the words are compared first and the rest is read as a
  // number: " Yes " and "2" are true, "0" and "on" are false.
  const QString s = v.toString().trimmed().toLower();
  if (s == QLatin1String("true") || s == QLatin1String("yes")) return true;
  return s.toLongLong() != 0;
}

bool VQUserDefaults::contains(const QString& key) const { return settings_->contains(key); }

void VQUserDefaults::setObject(const QString& key, const QVariant& value) {
  // An invalid QVariant means removal. An empty string is a valid value and is stored, so
  // contains() stays true for it.
  if (!value.isValid()) {
    settings_->remove(key);
  } else {
    settings_->setValue(key, value);
  }
  keepInStep(key);
}

void VQUserDefaults::removeObjectForKey(const QString& key) {
  settings_->remove(key);
  keepInStep(key);
}

void VQUserDefaults::synchronize() { settings_->sync(); }

QString VQUserDefaults::filePath() const { return path_; }
