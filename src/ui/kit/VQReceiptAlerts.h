#pragma once
// The alert of a delivered friend-protocol message is shown once, however many screens react to
// that receipt: the first screen to ask shows it, later asks for the same message and alert are
// ignored.

#include <QSet>
#include <QString>

#include <deque>

#include "VQAlertService.h"
#include "VQConstant.h"
#include "VQMessageObject.h"

namespace VQReceiptAlerts {
// Shows the localised text of key as information for message m unless it was shown for m already.
inline void showOnce(const VQMessageObject& m, const QString& key) {
  static QSet<QString> shown;
  static std::deque<QString> order;  // the last receipts, oldest first
  const QString id = m.messageId() + QLatin1Char('/') + QString::number(m.type()) + QLatin1Char('/') + key;
  if (key.isEmpty() || shown.contains(id)) return;
  shown.insert(id);
  order.push_back(id);
  if (order.size() > 256) {
    shown.remove(order.front());
    order.pop_front();
  }
  // Each of these tells that the step went through.
  VQAlertService::current().showInformation(VQConstant::L(key));
}
}  // namespace VQReceiptAlerts
