/*
 * Turns Qt's online-state signal into status reports without repeats. startMonitoring() creates
 * the manager and queues a first report; later signals go through the same report(), which calls
 * the handler only when the status differs from the last one told. current() hands out the
 * installed double if there is one, else a real monitor built on first use.
 */
#include "VQReachability.h"

#include <QMetaObject>
#include <QNetworkConfigurationManager>

// Qt 5.15 marks the configuration manager deprecated without a replacement in Qt 5 (Qt 6 brings
// QNetworkInformation); it remains the one online-state source of this Qt.
QT_WARNING_DISABLE_DEPRECATED

namespace {
VQReachability* installed = nullptr;
}

VQReachability& VQReachability::current() {
  if (installed) return *installed;
  static VQNetworkReachability real;
  return real;
}

// Ownership stays with the caller, who must install nullptr or another object before destroying
// this one.
void VQReachability::setCurrent(VQReachability* reachability) { installed = reachability; }

VQNetworkReachability::VQNetworkReachability() = default;
VQNetworkReachability::~VQNetworkReachability() = default;

void VQNetworkReachability::startMonitoring(Handler handler) {
  handler_ = std::move(handler);
  // Makes the next report go through even if the status equals last_, so a new handler hears its
  // first status.
  reported_ = false;
  if (!manager_) {
    manager_ = std::make_unique<QNetworkConfigurationManager>();
    connect(manager_.get(), &QNetworkConfigurationManager::onlineStateChanged, this, [this](bool) { report(); });
  }
  // Queued, so the handler isn't called from inside startMonitoring(). If a change signal gets
  // there first, this report finds the same status and stays silent.
  QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
}

void VQNetworkReachability::stopMonitoring() {
  handler_ = nullptr;
  // Without a manager status() is Unknown, and a report still in the queue finds no handler to
  // call.
  manager_.reset();
}

VQReachability::Status VQNetworkReachability::status() const {
  if (!manager_) return Status::Unknown;
  return manager_->isOnline() ? Status::Reachable : Status::NotReachable;
}

void VQNetworkReachability::report() {
  const Status now = status();
  if (reported_ && now == last_) return;
  reported_ = true;
  last_ = now;
  if (handler_) handler_(now);
}
