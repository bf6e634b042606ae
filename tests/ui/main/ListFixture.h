#pragma once
// The main window with the real conversation list over a seeded store: rows are stored the way
// the store's own summaries leave them, and the session's notifications are posted by the test.

#include <QMenu>
#include <QtTest/QTest>

#include <memory>
#include <optional>

#include "ScreenFixture.h"
#include "VQMainViewController.h"
#include "VQMessageCell.h"
#include "VQBadge.h"
#include "VQConstant.h"
#include "VQImageView.h"
#include "VQMessageViewController.h"
#include "VQMsgAndUserObject.h"
#include "VQOverlayHost.h"
#include "VQRowTable.h"
#include "RequestsInFlight.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class ListFixture : public ScreenFixture {
 protected:
  static inline const QString kMeId = QString::number(kMe);
  static inline const QString kBobId = QString::number(kBob);

  void SetUp() override {
    ScreenFixture::SetUp();
    addUser(kBob, QStringLiteral("小红"));
    signIn(kMe);
  }
  void TearDown() override {
    main.reset();
    ScreenFixture::TearDown();
  }
  // Loads the main view into the window, as the sign-in does.
  VQMainViewController& load(const QSize& size = QSize(830, 630)) {
    main = std::make_unique<VQMainViewController>();
    VQMainViewHost::setCurrent(main.get());
    window->setMainStyleMask();
    window->resize(size);
    VQOverlayHost::cover(window->contentView(), main->view());
    QCoreApplication::processEvents();
    return *main;
  }
  VQMessageViewController& list() const { return *qobject_cast<VQMessageViewController*>(main->msgVC()); }

  struct Row {
    QString userId;
    QString content;  // empty: a contact without a conversation
    int unread = 0;
    double timeSend = 1700000000;
    std::optional<double> topTime;
    QString roomId;  // set: a joined room
    int groupStatus = 0;
  };
  static VQUserPtr storeRow(const Row& r) {
    auto row = std::make_shared<VQUserObject>();
    row->userId = r.userId;
    row->userNickname = QStringLiteral("用户") + r.userId;
    row->status = VQFriendStatus::kFriend;
    row->groupStatus = r.groupStatus;
    if (!r.content.isEmpty()) {
      row->content = r.content;
      row->type = 1;
      row->timeSend = r.timeSend;
      row->msgsNew = r.unread;
    }
    if (!r.roomId.isEmpty()) {
      row->roomId = r.roomId;
      row->userNickname = QStringLiteral("群") + r.roomId;
      EXPECT_TRUE(row->insertRoom());
      row->status = VQFriendStatus::kFriend;
      row->groupStatus = r.groupStatus;
      row->content = r.content;
      row->type = 1;
      row->timeSend = r.timeSend;
      row->msgsNew = r.unread;
      EXPECT_TRUE(row->update());
    } else {
      EXPECT_TRUE(row->insert());
    }
    if (r.topTime) {
      row->topTime = r.topTime;
      EXPECT_TRUE(row->updateTopTime());
    }
    return row;
  }
  // A text from peer to me (or, mine, from me to peer).
  static VQMessagePtr text(const QString& peer, const QString& content, bool mine = false, int type = 1) {
    auto m = std::make_shared<VQMessageObject>();
    m->setMsgId();
    m->setType(type);
    m->setContent(content);
    m->setFromUserId(mine ? kMeId : peer);
    m->setToUserId(mine ? peer : kMeId);
    m->setTimeSend(1700000500);
    return m;
  }
  // The rows' keys; the system rows (which the main window writes at every set-up) only when asked.
  QStringList keys(bool withSystemRows = false) const {
    QStringList ids;
    for (const VQMsgAndUserPtr& pair : list().array())
      if (withSystemRows || !VQUserBaseObj::isProtectedId(pair->user->userId)) ids << pair->user->userId;
    return ids;
  }
  int rowOf(const QString& id) const { return int(keys(true).indexOf(id)); }
  VQMessageCell* cell(const QString& id) const { return list().cellAtRow(rowOf(id)); }
  void pressRow(const QString& id, Qt::MouseButton button = Qt::LeftButton) {
    VQMessageCell* c = cell(id);
    ASSERT_TRUE(c) << id.toStdString();
    QTest::mouseClick(c, button, {}, QPoint(c->width() - 20, c->height() / 2));
  }
  // Opens the row menu on the row, as a right click does, and chooses its one action.
  void chooseMenu(const QString& rowId) {
    pressRow(rowId, Qt::RightButton);
    ASSERT_TRUE(list().rowMenu());
    ASSERT_EQ(list().rowMenu()->actions().size(), 1);
    list().rowMenu()->actions()[0]->trigger();
    list().rowMenu()->hide();
  }
  // Waits for the question a destructive action asks and answers it with button (0: the step).
  bool answerQuestion(int button = 0) {
    return waitFor([&] { return !alerts.answerQuestion(button).isNull(); });
  }
  static int inFlight(const QString& path) { return requestsInFlight(path); }
  static VQUserPtr stored(const QString& id) { return VQUserObject::sharedInstance()->getUserById(id); }

  std::unique_ptr<VQMainViewController> main;
};
