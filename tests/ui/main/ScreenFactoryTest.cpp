#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "NotificationSpy.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQScreenFactory.h"
#include "VQStandInMeetingObject.h"
#include "VQStandInMyGroupInfo.h"
#include "VQStandInScreen.h"
#include "VQStandInScreenFactory.h"
#include "VQStandInUserInfo.h"

namespace {
// Installing on each call is harmless, because calls after the first change nothing. A factory
// given to setCurrent() still wins over the default, which the last test relies on.
VQScreenFactory& factory() {
  VQStandInScreenFactory::installAsDefault();
  return VQScreenFactory::current();
}

TEST(ScreenFactory, StandInsCarryTheClassNamesOfTheScreensTheyStandFor) {
  using Make = VQBaseViewController* (VQScreenFactory::*)(QWidget*);
  // A member pointer fixes the return type, so just the makers returning the common base fit in
  // this table. The two that return a more specific screen type are checked separately below.
  const std::pair<Make, const char*> panes[] = {
      {&VQScreenFactory::makeChatViewController, "VQChatViewController"},
      {&VQScreenFactory::makeFriendViewController, "VQFriendViewController"},
      {&VQScreenFactory::makeFriendInfoViewController, "VQFriendInfoViewController"},
      {&VQScreenFactory::makeGroupInfoViewController, "VQGroupInfoViewController"},
      {&VQScreenFactory::makeNewFriendViewController, "VQNewFriendViewController"},
      {&VQScreenFactory::makeMyInfoViewController, "VQMyInfoViewController"},
      {&VQScreenFactory::makeSearchUserListVC, "VQSearchUserListVC"},
      {&VQScreenFactory::makeCreateGroupViewController, "VQCreateGroupViewController"},
      {&VQScreenFactory::makeFaceViewController, "FaceViewController"},
  };
  // Owns the panes made in the loop as their Qt parent and deletes them at the end of the test,
  // hence the raw pointers.
  QWidget parent;
  for (const auto& [make, name] : panes) {
    VQBaseViewController* screen = (factory().*make)(&parent);
    EXPECT_EQ(screen->objectName(), QLatin1String(name));
    EXPECT_EQ(screen->parent(), &parent);
  }
  std::unique_ptr<VQUserInfoScreen> card(factory().makeUserInfoViewController(nullptr));
  EXPECT_EQ(card->objectName(), QStringLiteral("VQUserInfoViewController"));
  std::unique_ptr<VQMyGroupInfoScreen> group(factory().makeMyGroupInfoVC(nullptr));
  EXPECT_EQ(group->objectName(), QStringLiteral("VQMyGroupInfoVC"));
}

TEST(ScreenFactory, AChatPaneObservesTheSelectionOnceItsViewLoads) {
  auto& center = VQNotificationCenter::defaultCenter();
  std::unique_ptr<VQBaseViewController> pane(factory().makeChatViewController(nullptr));
  // Posted before view() is called, so it must not show up in the recorded calls: the list checked
  // below starts with the second post.
  center.post(VQNote::kMessageCellActionNotification, QStringLiteral("before load"));
  pane->view();
  center.post(VQNote::kMessageCellActionNotification, QStringLiteral("payload"));
  center.post(VQNote::kIsHideChatVC, QStringLiteral("10001"));
  auto* standIn = qobject_cast<VQStandInScreen*>(pane.get());
  ASSERT_TRUE(standIn);
  EXPECT_EQ(standIn->calls(), (QStringList{QStringLiteral("note:kMessageCellActionNotification"),
                                           QStringLiteral("note:kIsHideChatVC")}));
  // any_cast by value throws on another type, so the payload has to arrive as the QString that was
  // posted.
  EXPECT_EQ(std::any_cast<QString>(standIn->lastObject(VQNote::kMessageCellActionNotification)),
            QStringLiteral("payload"));
  // Destroyed by hand so that the count is read afterwards. Zero also requires that no other live
  // object observes this name.
  pane.reset();
  EXPECT_EQ(center.observerCount(VQNote::kMessageCellActionNotification), 0);
}

TEST(ScreenFactory, OverlaysCloseThemselvesByLeavingTheMainView) {
  QWidget mainView;
  mainView.resize(830, 630);
  mainView.show();
  std::unique_ptr<VQBaseViewController> overlay(factory().makeSearchUserListVC(nullptr));
  VQOverlayHost::cover(&mainView, overlay->view());
  // The overlay has to fill the whole view, 830 by 630 here.
  EXPECT_EQ(overlay->geometry(), mainView.rect());
  auto* close = overlay->findChild<QPushButton*>(QStringLiteral("closeBtn"));
  ASSERT_TRUE(close);
  close->click();
  // Closing detaches and hides the overlay without deleting it, so the unique_ptr remains its
  // owner and these checks read a live object.
  EXPECT_EQ(overlay->parentWidget(), nullptr);
  EXPECT_TRUE(overlay->isHidden());

  // A typed overlay takes itself off, not only its face.
  std::unique_ptr<VQUserInfoScreen> card(factory().makeUserInfoViewController(nullptr));
  VQOverlayHost::cover(&mainView, card.get());
  card->setUser(nullptr);
  auto* typedClose = card->findChild<QPushButton*>(QStringLiteral("closeBtn"));
  ASSERT_TRUE(typedClose);
  typedClose->click();
  EXPECT_EQ(card->parentWidget(), nullptr);
  EXPECT_EQ(static_cast<VQStandInUserInfo*>(card.get())->standIn()->calls(), QStringList{QStringLiteral("setUser")});
}

TEST(ScreenFactory, TheOwnProfileEditorAnnouncesASave) {
  // Has to exist before the click, since it counts what is posted while it listens.
  NotificationSpy spy({VQNote::kUpdateUserNotifaction});
  std::unique_ptr<VQBaseViewController> editor(factory().makeMyInfoViewController(nullptr));
  editor->view();
  editor->findChild<QPushButton*>(QStringLiteral("actionBtn"))->click();
  // An assertion rather than an expectation, because front() below needs at least one entry.
  ASSERT_EQ(spy.count(VQNote::kUpdateUserNotifaction), 1);
  EXPECT_EQ(spy.objects<QObject*>(VQNote::kUpdateUserNotifaction).front(), editor.get());
}

TEST(ScreenFactory, TheGroupSettingsOverlayRecordsItsFillInOrder) {
  std::unique_ptr<VQMyGroupInfoScreen> overlay(factory().makeMyGroupInfoVC(nullptr));
  // Null arguments are enough here, as the test compares the names of the calls and not their
  // values.
  overlay->setUserObj(nullptr);
  overlay->setChatRoom(nullptr);
  overlay->setRoom(nullptr);
  EXPECT_EQ(static_cast<VQStandInMyGroupInfo*>(overlay.get())->standIn()->calls(),
            (QStringList{QStringLiteral("setUserObj"), QStringLiteral("setChatRoom"), QStringLiteral("setRoom")}));
}

TEST(ScreenFactory, TheCallCoordinatorHearsMessagesFromConstruction) {
  std::unique_ptr<QObject> meeting(factory().makeMeetingObject(nullptr));
  // Unlike the chat pane, nothing is loaded first: the object must already be listening when the
  // maker returns. Each of the two notifications raises its own counter by one.
  VQNotificationCenter::defaultCenter().post(VQNote::xmppNewMsgNotifaction);
  VQNotificationCenter::defaultCenter().post(VQNote::kCallAnswerNotification);
  auto* m = qobject_cast<VQStandInMeetingObject*>(meeting.get());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->newMessages(), 1);
  EXPECT_EQ(m->callAnswers(), 1);
}

// Makes the chat screen itself and forwards every other maker to the factory that was current when
// it was built, as a partly finished set of screens would.
class OneScreenFactory : public VQScreenFactory {
 public:
// Covers the makers that share this signature. The remaining three differ in return or parameter
// type and are written out by hand.
#define STANDIN(name) \
  VQBaseViewController* name(QWidget* p) override { return fallback.name(p); }
  VQBaseViewController* makeChatViewController(QWidget* p) override {
    auto* s = new VQBaseViewController(p);
    s->setObjectName(QStringLiteral("real chat"));
    return s;
  }
  STANDIN(makeFriendViewController)
  STANDIN(makeFriendInfoViewController)
  STANDIN(makeGroupInfoViewController)
  STANDIN(makeNewFriendViewController)
  STANDIN(makeMyInfoViewController)
  STANDIN(makeSearchUserListVC)
  STANDIN(makeCreateGroupViewController)
  STANDIN(makeFaceViewController)
#undef STANDIN
  VQUserInfoScreen* makeUserInfoViewController(QWidget* p) override { return fallback.makeUserInfoViewController(p); }
  VQMyGroupInfoScreen* makeMyGroupInfoVC(QWidget* p) override { return fallback.makeMyGroupInfoVC(p); }
  QObject* makeMeetingObject(QObject* p) override { return fallback.makeMeetingObject(p); }
  // Bound once, at construction, so the object must be built before it is passed to setCurrent().
  // Bound to itself, a forwarded maker would call itself without end.
  VQScreenFactory& fallback = VQScreenFactory::current();
};

TEST(ScreenFactory, ASubsystemInstallsItsOwnScreens) {
  OneScreenFactory mine;
  VQScreenFactory::setCurrent(&mine);
  std::unique_ptr<VQBaseViewController> chat(factory().makeChatViewController(nullptr));
  std::unique_ptr<VQBaseViewController> friends(factory().makeFriendViewController(nullptr));
  EXPECT_EQ(chat->objectName(), QStringLiteral("real chat"));
  EXPECT_EQ(friends->objectName(), QStringLiteral("VQFriendViewController"));
  // Null brings back the default. It must happen before the test ends, because the factory
  // installed above is a local object.
  VQScreenFactory::setCurrent(nullptr);
  chat.reset(factory().makeChatViewController(nullptr));
  EXPECT_EQ(chat->objectName(), QStringLiteral("VQChatViewController"));
}
}  // namespace
