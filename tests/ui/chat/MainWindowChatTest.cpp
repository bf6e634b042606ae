// The chat pane where the user meets it: in the main window made by the application's screen
// factory, opened by a conversation selection, over the signed-in user's store.
#include "PaneFixture.h"
#include "VQAppScreenFactory.h"
#include "VQCurrentChat.h"
#include "VQMainViewController.h"
#include "VQOverlayHost.h"

#include <QPushButton>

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
