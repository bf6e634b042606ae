// Esc closes the overlay or secondary window on top, wherever the keyboard is in the window: the
// focus usually stays in the composer below the overlay. An incoming call is not answered by it.
#include <QApplication>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

#include "ChatFixture.h"
#include "FaceViewController.h"
#include "VQAVPlayerWindowController.h"
#include "VQAcceptCallViewController.h"
#include "VQMeetingObject.h"
#include "VQNotificationNames.h"
#include "VQSelectionPayload.h"
#include "VQAppScreenFactory.h"
#include "VQChatViewController.h"
#include "VQMainViewController.h"
#include "VQOverlayHost.h"
#include "VQSettingViewController.h"
#include "WNChatInputView.h"

// Opens a conversation so that there is a composer, then lays each kind of overlay over the main
// window and sends Esc to the composer, not to the overlay. What is checked is whether the overlay
// is still visible. Stacked overlays and the separate video window follow. Each overlay is taken
// off the host before its owner deletes it, and the window is destroyed before the factory is
// unset.
TEST_F(ChatFixture, EscClosesEveryOverlayOnTopButNotAnIncomingCall) {
  VQAppScreenFactory factory;
  VQScreenFactory::setCurrent(&factory);
  const VQUserPtr bob = storeBob(QStringLiteral("在吗"), 1700000600.0);
  auto main = showMainWindow();
  VQNotificationCenter::defaultCenter().post(
      VQNote::kMessageCellActionNotification,
      VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, bob), false));
  auto* chat = qobject_cast<VQChatViewController*>(main->chatVC());
  ASSERT_TRUE(chat);
  QCoreApplication::processEvents();
  QTextEdit* composer = chat->bottomView()->textView();

  struct Overlay {
    const char* name;
    std::function<QWidget*()> make;
    bool closes;
  };
  // Most screens come from the application's factory, the last three are made directly; either way
  // the caller gets a bare pointer to own.
  const std::vector<Overlay> overlays = {
      {"my profile", [&] { return factory.makeMyInfoViewController(nullptr); }, true},
      {"user search", [&] { return factory.makeSearchUserListVC(nullptr); }, true},
      {"group creation", [&] { return factory.makeCreateGroupViewController(nullptr); }, true},
      {"profile card", [&] { return factory.makeUserInfoViewController(nullptr); }, true},
      {"group settings", [&] { return factory.makeMyGroupInfoVC(nullptr); }, true},
      {"user picker", [&] { return factory.makeSelectUserViewController(nullptr); }, true},
      {"privacy panel", [&] { return new VQSettingViewController; }, true},
      {"face panel", [&] { return new FaceViewController; }, true},
      {"incoming call", [&] { return new VQAcceptCallViewController; }, false},
  };
  for (const Overlay& o : overlays) {
    SCOPED_TRACE(o.name);
    // Owned for one round only, so the next overlay starts over a bare window.
    std::unique_ptr<QWidget> screen(o.make());
    ASSERT_TRUE(screen);
    // Called for its effect alone, before the screen is laid over the window.
    if (auto* base = qobject_cast<VQBaseViewController*>(screen.get())) base->view();
    VQOverlayHost::cover(main.get(), screen.get());
    QCoreApplication::processEvents();
    QTest::keyClick(composer, Qt::Key_Escape);
    EXPECT_EQ(screen->isVisible(), !o.closes);
    // Needed for the incoming call above all, which is still showing here and would otherwise lie
    // over what comes next.
    VQOverlayHost::remove(screen.get());
  }

  // Two at once: the one shown last goes first, then the one below.
  std::unique_ptr<VQBaseViewController> card(factory.makeUserInfoViewController(nullptr));
  std::unique_ptr<VQBaseViewController> picker(factory.makeSelectUserViewController(nullptr));
  VQOverlayHost::cover(main.get(), card->view());
  VQOverlayHost::cover(main.get(), picker->view());
  // The same key to the same widget both times: only the stacking order decides which overlay
  // goes.
  QTest::keyClick(composer, Qt::Key_Escape);
  EXPECT_FALSE(picker->isVisible());
  EXPECT_TRUE(card->isVisible());
  QTest::keyClick(composer, Qt::Key_Escape);
  EXPECT_FALSE(card->isVisible());
  VQOverlayHost::remove(picker.get());
  VQOverlayHost::remove(card.get());

  // The video window is a window of its own: Esc in it closes it.
  VQAVPlayerWindowController video;
  video.show();
  QTest::keyClick(&video, Qt::Key_Escape);
  EXPECT_FALSE(video.isVisible());

  main.reset();
  // The factory is a local of this test, so the global pointer to it must be cleared before it
  // goes out of scope.
  VQScreenFactory::setCurrent(nullptr);
}
