#pragma once
// The contact screens against the fake API: the window, the API client signed in as kMe (see
// ScreenFixture), the store of kMe, and a recording message sender in place of the session, so a
// test sees each friend-protocol message a screen sends and can deliver its receipt or let it
// time out the way the session would.

#include <QLabel>
#include <QPushButton>

#include <memory>
#include <vector>

#include "NotificationSpy.h"
#include "ScreenFixture.h"
#include "VQBaseViewController.h"
#include "VQMessageObject.h"
#include "VQMessageSender.h"
#include "VQUserObject.h"

class RecordingSender : public VQMessageSender {
 public:
  void sendMessage(const std::shared_ptr<VQMessageObject>& message, const QString& roomJid) override {
    sent.push_back(message);
    rooms.push_back(roomJid);
  }
  std::vector<int> types() const {
    std::vector<int> t;
    for (const auto& m : sent) t.push_back(m->type());
    return t;
  }
  std::vector<std::shared_ptr<VQMessageObject>> sent;
  std::vector<QString> rooms;
};

class ContactsFixture : public ScreenFixture {
 protected:
  static constexpr qint64 kCarol = 100003;

  void SetUp() override;
  void TearDown() override;

  // A contact row of the store.
  static VQUserPtr storeRow(const QString& userId, int status, const QString& nickname = QString());
  // Lays a screen over the window's content, as the main view would hold it.
  void show(VQBaseViewController* screen);
  // What the session posts when a sent message's receipt arrives or its last resend failed.
  static void deliver(const std::shared_ptr<VQMessageObject>& message);
  static void timeOut(const std::shared_ptr<VQMessageObject>& message);
  int alertCount(const QString& key) const;

  RecordingSender sender;
  std::vector<std::unique_ptr<VQBaseViewController>> screens;
};
