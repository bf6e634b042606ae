// Every control a person can act on says what it is: the main window in each tab with a
// conversation open (its transcript, a failed message, the composer) and every overlay of the
// application's screen factory are walked, as a screen reader reaches them. A push button, a tab
// button, a clickable picture or an editable field must have a name, and not a file or object name.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include "PaneFixture.h"
#include "VQAppScreenFactory.h"
#include "VQImageView.h"
#include "VQImages.h"
#include "VQLoginViewController.h"
#include "VQMainViewController.h"
#include "VQOverlayHost.h"

namespace {
bool editable(QWidget* w) {
  // A spin box is one field with its own name; its inner line edit is not shown apart.
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return !spin->isReadOnly();
  if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) return false;
  if (auto* line = qobject_cast<QLineEdit*>(w)) return !line->isReadOnly();
  if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->isReadOnly();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
  return false;
}

bool actsOn(QWidget* w) {
  if (qobject_cast<QAbstractButton*>(w)) return true;
  if (auto* image = qobject_cast<VQImageView*>(w)) return image->isClickable();
  return editable(w);
}

// A name no person would say: empty, the widget's object name, a picture's file name, or an
// identifier (letters and digits joined by underscores).
bool unspeakable(const QString& name, const QWidget* w) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9]+(_[A-Za-z0-9]+)+$"));
  static const QRegularExpression file(QStringLiteral("\\.(png|jpe?g|gif|svg)$"), QRegularExpression::CaseInsensitiveOption);
  return name.trimmed().isEmpty() || name == w->objectName() || identifier.match(name).hasMatch() ||
         file.match(name).hasMatch() || VQImages::exists(name);
}

// "where: objectName (class) = "name"" for each control under root that fails.
QStringList unnamedControls(QWidget* root, const QString& where) {
  QStringList bad;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    if (!w->isVisible() || !actsOn(w)) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    const QString name = a ? a->text(QAccessible::Name) : QString();
    if (unspeakable(name, w))
      bad << QStringLiteral("%1: %2 (%3) = \"%4\"").arg(where, w->objectName(), w->metaObject()->className(), name);
  }
  return bad;
}
}  // namespace

TEST_F(ChatFixture, EveryControlOfEveryScreenHasANameAPersonWouldSay) {
  VQAppScreenFactory factory;
  VQScreenFactory::setCurrent(&factory);
  QStringList bad;
  {
    // The sign-in form, before the main view takes its place.
    VQLoginViewController login;
    VQOverlayHost::cover(window->contentView(), login.view());
    QCoreApplication::processEvents();
    bad << unnamedControls(window->contentView(), QStringLiteral("sign-in"));
    VQOverlayHost::remove(&login);
  }
  const VQUserPtr bob = storeBob(QStringLiteral("在吗"), 1700000600.0);
  for (int i = 0; i < 3; ++i) {
    auto m = message(1, i != 1, false, false, QStringLiteral("line %1").arg(i));
    m->setTimeSend(1700000000.0 + i * 200);
    if (i == 2) m->setIsSend(VQSendState::kFailed);
    ASSERT_TRUE(m->insert());
  }
  auto main = showMainWindow();
  VQNotificationCenter::defaultCenter().post(
      VQNote::kMessageCellActionNotification,
      VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, bob), false));
  auto* chat = qobject_cast<VQChatViewController*>(main->chatVC());
  ASSERT_TRUE(chat);
  ASSERT_EQ(chat->array().size(), 3u);
  QCoreApplication::processEvents();
  // The walk below covers only what is shown: the pane and its composer must be.
  ASSERT_TRUE(chat->isVisible());
  ASSERT_TRUE(chat->textView()->isVisible());
  ASSERT_TRUE(window->contentView()->isAncestorOf(chat->textView()));

  bad << unnamedControls(window->contentView(), QStringLiteral("conversations"));
  click(main->friendBtn());
  bad << unnamedControls(window->contentView(), QStringLiteral("contacts"));
  click(main->groupBtn());
  bad << unnamedControls(window->contentView(), QStringLiteral("groups"));
  click(main->messageBtn());

  struct Overlay {
    const char* name;
    std::function<VQBaseViewController*()> make;
  };
  const std::vector<Overlay> overlays = {
      {"my profile", [&] { return factory.makeMyInfoViewController(nullptr); }},
      {"user search", [&] { return factory.makeSearchUserListVC(nullptr); }},
      {"group creation", [&] { return factory.makeCreateGroupViewController(nullptr); }},
      {"profile card", [&] { return factory.makeUserInfoViewController(nullptr); }},
      {"group settings", [&] { return factory.makeMyGroupInfoVC(nullptr); }},
      {"user picker", [&] { return factory.makeSelectUserViewController(nullptr); }},
      {"verification list", [&] { return factory.makeNewFriendViewController(nullptr); }},
      {"contact details", [&] { return factory.makeFriendInfoViewController(nullptr); }},
      {"group details", [&] { return factory.makeGroupInfoViewController(nullptr); }},
  };
  for (const Overlay& o : overlays) {
    std::unique_ptr<VQBaseViewController> screen(o.make());
    ASSERT_TRUE(screen) << o.name;
    VQOverlayHost::cover(main.get(), screen->view());
    QCoreApplication::processEvents();
    bad << unnamedControls(screen.get(), QString::fromLatin1(o.name));
    VQOverlayHost::remove(screen.get());
  }
  EXPECT_TRUE(bad.isEmpty()) << bad.join(QLatin1Char('\n')).toStdString();
  main.reset();
  VQScreenFactory::setCurrent(nullptr);
}
