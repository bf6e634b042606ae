#pragma once
// The call coordinator and its panels over a main view, with a recording message sender in place
// of the session, the real store, and timers on the manual scheduler.

#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "MediaFixture.h"
#include "VQMainViewHost.h"
#include "VQMeetingObject.h"
#include "VQMessageObject.h"
#include "VQMessageSender.h"

class RecordingMessageSender : public VQMessageSender {
 public:
  void sendMessage(const std::shared_ptr<VQMessageObject>& message, const QString& roomJid) override {
    sent.emplace_back(message, roomJid);
  }
  // Type and length of every message sent, in order.
  std::vector<std::pair<int, qint64>> kinds() const {
    std::vector<std::pair<int, qint64>> out;
    for (const auto& s : sent) out.emplace_back(s.first->type(), s.first->timeLen().value_or(-1));
    return out;
  }
  std::vector<std::pair<VQMessagePtr, QString>> sent;
};

class CallFixture : public MediaFixture {
 protected:
  static inline const QString kCaller = QStringLiteral("100002");
  static inline const QString kRoom = QStringLiteral("0123456789abcdef0123456789abcdef");

  void SetUp() override;
  void TearDown() override;
  // A message from `from` to me as the session announces it.
  VQMessagePtr incoming(int type, const QString& from = kCaller, double age = 0, const QString& objectId = {});
  void announce(const VQMessagePtr& message);
  int panelCount() const { return int(meeting->incomingPanels().size()); }
  QString base() const { return QStringLiteral("https://meet.test/"); }

  QWidget mainView;
  VQMainViewHost::Fixed host{&mainView};
  RecordingMessageSender sender;
  std::unique_ptr<VQMeetingObject> meeting;
};
