/*
 * Keeps handlers in registration order and calls those of a name directly on the posting thread.
 * Entries are shared between the list and the snapshots of running posts, so a removal both takes
 * the entry off the list and flags it for posts still under way. The list has no lock:
 * registering, removing and posting belong on one thread.
 */
#include "VQNotificationCenter.h"

#include <algorithm>

VQNotificationCenter& VQNotificationCenter::defaultCenter() {
  // Never deleted, so observers destroyed late in shutdown still find the centre alive.
  static VQNotificationCenter* center = new VQNotificationCenter;
  return *center;
}

void VQNotificationCenter::watch(QObject* observer) {
  if (!observer) return;
  // The mark sits on the observer itself, so registering it for several names makes one
  // connection.
  if (observer->property("_vqObservedByCenter").toBool()) return;
  observer->setProperty("_vqObservedByCenter", true);
  // Direct, so the removal runs inside the observer's destruction; a queued call would come later,
  // when a new object may have the same address.
  connect(observer, &QObject::destroyed, this, [this](QObject* gone) { removeObserver(gone); },
          Qt::DirectConnection);
}

VQNotificationCenter::Token VQNotificationCenter::addObserver(QObject* observer, const QString& name,
                                                              Handler handler) {
  auto e = std::make_shared<Entry>();
  // Counts up from 1, so a token variable still at 0 matches no entry.
  e->token = next_++;
  e->observer = observer;
  e->hadObserver = observer != nullptr;
  e->name = name;
  e->handler = std::move(handler);
  entries_.push_back(e);
  watch(observer);
  return e->token;
}

void VQNotificationCenter::removeObserver(Token token) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if ((*it)->token == token) {
      (*it)->removed = true;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void VQNotificationCenter::removeObserver(QObject* observer) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // A destroyed observer's QPointer is already null; match it by the hadObserver flag.
    const bool match = (*it)->observer == observer || ((*it)->hadObserver && (*it)->observer.isNull());
    if (match) {
      (*it)->removed = true;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void VQNotificationCenter::removeObserver(QObject* observer, const QString& name) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if ((*it)->observer == observer && (*it)->name == name) {
      (*it)->removed = true;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void VQNotificationCenter::post(const QString& name, const std::any& object, const QVariantMap& userInfo) {
  // A handler may add or remove observers, which would upset a loop over entries_ itself. The
  // shared pointers also keep a handler alive while it runs, even when it removes its own entry.
  std::vector<std::shared_ptr<Entry>> snapshot;
  for (const auto& e : entries_)
    if (e->name == name) snapshot.push_back(e);
  if (snapshot.empty()) return;
  const VQNotification note{name, object, userInfo};
  for (const auto& e : snapshot) {
    if (e->removed) continue;
    // A null observer alone is no reason to skip, since entries registered without one must still
    // run; hadObserver tells the two apart.
    if (e->hadObserver && e->observer.isNull()) continue;
    e->handler(note);
  }
}

int VQNotificationCenter::observerCount(const QString& name) const {
  return int(std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) {
    return e->name == name && !(e->hadObserver && e->observer.isNull());
  }));
}
