#pragma once
// Records every post of the named notifications, in order, with their payloads.

#include <QObject>
#include <QStringList>

#include <vector>

#include "VQNotificationCenter.h"

class NotificationSpy : public QObject {
 public:
  explicit NotificationSpy(const QStringList& names);
  const std::vector<VQNotification>& posts() const { return posts_; }
  int count(const QString& name) const;
  int count() const { return int(posts_.size()); }
  QStringList names() const;  // names in post order
  // Payloads of one name, in post order, cast to T (default T when of another type).
  template <typename T>
  std::vector<T> objects(const QString& name) const {
    std::vector<T> out;
    for (const auto& n : posts_)
      if (n.name == name) out.push_back(n.objectAs<T>());
    return out;
  }
  void clear() { posts_.clear(); }

 private:
  std::vector<VQNotification> posts_;
};
