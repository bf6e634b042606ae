// The chat pane where the user meets it: in the main window made by the application's screen
// factory, opened by a conversation selection, over the signed-in user's store.
#include "PaneFixture.h"
#include "VQAppScreenFactory.h"
#include "VQCurrentChat.h"
#include "VQMainViewController.h"
#include "VQOverlayHost.h"

#include <QPushButton>
#include <QTextEdit>

#include "VQConstant.h"
#include "VQUserDefaults.h"
#include "WNChatInputView.h"

TEST_F(ChatFixture, TheMainWindowShowsTheRealChatPaneAndItOpensTheChosenConversation) {
  VQAppScreenFactory factory;
  VQScreenFactory::setCurrent(&factory);
  const VQUserPtr bob = storeBob(QStringLiteral("周末见 [smile]"), 1700000600.0);
  api.model().setAvatar(kBob, pngBytes(QColor(255, 170, 60), QSize(60, 60)));
  api.model().setAvatar(kMe, pngBytes(QColor(80, 160, 255), QSize(60, 60)));
  const QString texts[] = {QStringLiteral("你好 [smile]"), QStringLiteral("周末去爬山吗？[thumbsup]"),
                           QStringLiteral("好啊 [joy]"), QStringLiteral("周末见 [smile]")};
  for (int i = 0; i < 4; ++i) {
    auto m = message(1, i % 2 == 1, false, false, texts[i]);
    m->setTimeSend(1700000000.0 + i * 200);
    ASSERT_TRUE(m->insert());
  }
  auto main = showMainWindow();
  auto* chat = qobject_cast<VQChatViewController*>(main->chatVC());
  ASSERT_TRUE(chat) << "the application's factory gives the real pane";
  EXPECT_TRUE(chat->isPlaceholderShown());
  VQNotificationCenter::defaultCenter().post(
      VQNote::kMessageCellActionNotification,
      VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, bob), false));
  EXPECT_FALSE(chat->isPlaceholderShown());
  EXPECT_EQ(current_chat_userId(), QString::number(kBob));
  EXPECT_EQ(chat->array().size(), 4u);
  EXPECT_EQ(chat->geometry(), main->chatView()->rect());
  ASSERT_TRUE(waitFor([&] { return chat->userName()->text().contains('('); }));
  QCoreApplication::processEvents();  // the layouts the pane asked for; grab() paints
  const QString path = save(window->grab().toImage(), QStringLiteral("main-window-chat.png"));
  EXPECT_TRUE(QFileInfo::exists(path));
  // The contacts tab drops the pane (deleted once control is back in the event loop): nothing is
  // shown now, and the last opened conversation stays for the list.
  QPointer<VQChatViewController> dropped = chat;
  click(main->friendBtn());
  ASSERT_TRUE(waitFor([&] { return dropped.isNull(); }));
  EXPECT_TRUE(current_chat_userId().isNull());
  EXPECT_EQ(lastOpenedChatUserId(), QString::number(kBob));
  main.reset();
  VQScreenFactory::setCurrent(nullptr);
}

// "发消息" on a contact opens the conversation ready for typing: what the user types next goes into
// the composer, not into the pane that held the button.
TEST_F(ChatFixture, AConversationOpenedFromTheContactsTakesTheKeyboardInItsComposer) {
  VQAppScreenFactory factory;
  VQScreenFactory::setCurrent(&factory);
  const VQUserPtr bob = storeBob(QStringLiteral("你好"), 1700000600.0);
  auto main = showMainWindow();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  click(main->friendBtn());
  main->friendBtn()->setFocus(Qt::MouseFocusReason);  // the keyboard is on the contacts side
  VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification,
                                             VQMsgAndUserObject::unionWithMessage(nullptr, bob));
  auto* chat = qobject_cast<VQChatViewController*>(main->chatVC());
  ASSERT_TRUE(chat);
  ASSERT_TRUE(waitFor([&] { return window->focusWidget() == chat->textView(); }));
  QTest::keyClicks(window->focusWidget(), QStringLiteral("hi"));
  EXPECT_EQ(chat->textView()->toPlainText(), QStringLiteral("hi"));
  main.reset();
  VQScreenFactory::setCurrent(nullptr);
}

// At the smallest window, in Chinese and in English: the composer's tools are icons named by their
// tooltips, all inside the area with a margin, none over another, and the send button's title fits.
TEST_F(ChatFixture, TheComposerToolbarFitsTheSmallestWindowInEitherLanguage) {
  VQAppScreenFactory factory;
  VQScreenFactory::setCurrent(&factory);
  const VQUserPtr bob = storeBob(QStringLiteral("你好"), 1700000600.0);
  for (const char* language : {"zh", "en"}) {
    SCOPED_TRACE(language);
    VQUserDefaults::standard().setObject(VQDefaultsKey::kLocalLanguage, QString::fromLatin1(language));
    VQConstant::sharedInstance().resetlocalized();
    auto main = showMainWindow();
    window->resize(830, 520);
    auto* chat = qobject_cast<VQChatViewController*>(main->chatVC());
    ASSERT_TRUE(chat);
    VQNotificationCenter::defaultCenter().post(
        VQNote::kMessageCellActionNotification,
        VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, bob), false));
    ASSERT_FALSE(chat->isPlaceholderShown());
    WNChatInputView* area = chat->bottomView();
    const QList<QPushButton*> tools{area->faceBtn(),    area->fileBtn(),  area->cardBtn(), area->voiceBtn(),
                                    area->captureBtn(), area->audioBtn(), area->videoBtn()};
    const QRect inside = area->rect().adjusted(8, 0, -8, 0);
    for (int i = 0; i < tools.size(); ++i) {
      QPushButton* b = tools[i];
      SCOPED_TRACE(b->objectName().toStdString());
      EXPECT_TRUE(b->isVisibleTo(area));
      EXPECT_TRUE(inside.contains(b->geometry())) << "8 points from the edges at least";
      EXPECT_TRUE(b->text().isEmpty()) << "an icon, no words to clip";
      EXPECT_FALSE(b->icon().isNull());
      EXPECT_FALSE(b->toolTip().isEmpty());
      EXPECT_EQ(b->accessibleName(), b->toolTip());
      for (int j = i + 1; j < tools.size(); ++j) EXPECT_FALSE(b->geometry().intersects(tools[j]->geometry()));
    }
    EXPECT_EQ(area->videoBtn()->toolTip(), VQConstant::L(QStringLiteral("VQSip_Videocall")));
    QPushButton* send = area->sendBtn();
    EXPECT_TRUE(inside.contains(send->geometry()));
    EXPECT_LE(send->fontMetrics().horizontalAdvance(send->text()), send->width() - 8);
    EXPECT_GE(area->textView()->width(), 200) << "room left to write";
    save(window->grab().toImage(), QStringLiteral("composer-830x520-%1.png").arg(QString::fromLatin1(language)));
    main.reset();
  }
  VQUserDefaults::standard().removeObjectForKey(VQDefaultsKey::kLocalLanguage);
  VQConstant::sharedInstance().resetlocalized();
  VQScreenFactory::setCurrent(nullptr);
}
