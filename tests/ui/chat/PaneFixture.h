#pragma once
// The chat pane in the window, signed in against the fake API, with helpers that make contact and
// room rows, open them as the conversation list does and seed the store.

#include <QScrollBar>

#include "ChatFixture.h"
#include "VQChatTranscript.h"
#include "VQChatViewController.h"
#include "VQNotificationNames.h"
#include "VQSelectionPayload.h"
#include "VQUserObject.h"

inline QByteArray avatarPng(const QColor& color) { return pngBytes(color, QSize(60, 60)); }

class Pane : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    pane = new VQChatViewController(window.get());
    pane->setGeometry(0, 0, 700, 760);
    pane->show();
    pane->view();
  }
  void TearDown() override {
    delete pane.data();
    ChatFixture::TearDown();
  }
  VQUserPtr person(qint64 id, const QString& name) {
    auto u = std::make_shared<VQUserObject>();
    u->userId = QString::number(id);
    u->userNickname = name;
    u->roomFlag = 0;
    return u;
  }
  VQUserPtr roomRow() {
    auto u = std::make_shared<VQUserObject>();
    u->userId = kRoomJid;
    u->userNickname = QStringLiteral("项目组");
    u->roomId = QStringLiteral("room-1");
    u->roomFlag = 1;
    u->groupStatus = 0;
    return u;
  }
  void open(const VQUserPtr& row) {
    VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                               VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, row), false));
  }
  // n stored messages with Bob, one a minute, every third one mine.
  void seed(int n, int type = 1, double start = 1700000000.0, double step = 60) {
    for (int i = 0; i < n; ++i) {
      auto m = message(type, i % 3 == 0, false, false, QStringLiteral("message %1").arg(i));
      m->setTimeSend(start + i * step);
      m->setIsRead(true);
      ASSERT_TRUE(m->insert());
    }
  }
  QStringList contents() const {
    QStringList out;
    for (const auto& m : pane->array()) out << m->content();
    return out;
  }
  void scrollToTop() {
    pane->tableView()->verticalScrollBar()->setValue(0);
    pane->prepareForNewDisplay();
  }
  QPointer<VQChatViewController> pane;
};

