/*
 * Each name gets its own observer, and every callback appends to one shared vector, so posts of
 * different names stay in the order in which they arrived.
 */
#include "NotificationSpy.h"

NotificationSpy::NotificationSpy(const QStringList& names) {
  for (const QString& name : names)
    VQNotificationCenter::defaultCenter().addObserver(this, name,
                                                      [this](const VQNotification& n) { posts_.push_back(n); });
}

int NotificationSpy::count(const QString& name) const {
  int c = 0;
  for (const auto& n : posts_)
    if (n.name == name) ++c;
  return c;
}

QStringList NotificationSpy::names() const {
  QStringList out;
  for (const auto& n : posts_) out << n.name;
  return out;
}
