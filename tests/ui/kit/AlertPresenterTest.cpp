/*
 * Checks that a presenter shows one message box at a time over a window and keeps further alerts
 * queued until the current one is answered. The tests raise alerts, read the current box and press
 * its buttons by title, as a user would. They follow the order of the queue, the button index
 * handed to the answer callback, Escape, a window destroyed under its box, the cutting of long
 * text, and the icon and default button of each kind of alert.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "VQAlertPresenter.h"

namespace {
class AlertPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(600, 400);
    window.show();
    // Installed as the current service so that a test can raise an alert through
    // VQAlertService::current() as well as on the presenter itself.
    VQAlertService::setCurrent(&presenter);
  }
  QString shownText() const { return presenter.currentBox() ? presenter.currentBox()->text() : QString(); }
  // With no box on screen the list is empty, so a comparison with expected titles fails instead of
  // reading a null box.
  QStringList shownButtons() const {
    QStringList titles;
    if (presenter.currentBox())
      for (QAbstractButton* b : presenter.currentBox()->buttons()) titles << b->text();
    return titles;
  }
  void press(const QString& title) {
    QMessageBox* box = presenter.currentBox();
    ASSERT_TRUE(box);
    // The loop returns straight from click(), because the click can finish this box and bring up
    // the next; going on would walk the buttons of a box already answered.
    for (QAbstractButton* b : box->buttons())
      if (b->text() == title) return b->click();
    FAIL() << "no button " << title.toStdString();
  }
  QWidget window;
  // Declared after window and so destroyed before it, which keeps the pointer it was given valid
  // for its whole life.
  VQAlertPresenter presenter{&window};
};

TEST_F(AlertPresenterTest, ShowsOneWindowModalBoxAndReturnsAtOnce) {
  VQAlertService::current().showAlert(QStringLiteral("网络错误"));
  // Reaching this line with the box still visible shows that showAlert did not block until an
  // answer came.
  QMessageBox* box = presenter.currentBox();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->parentWidget(), &window);
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(shownText(), QStringLiteral("网络错误"));
  EXPECT_EQ(shownButtons(), QStringList{QStringLiteral("确定")});
}

TEST_F(AlertPresenterTest, FurtherAlertsWaitAndShowInOrder) {
  QStringList answered;
  presenter.showAlert(QStringLiteral("first"));
  presenter.showAlert(QStringLiteral("second"), {QStringLiteral("是"), QStringLiteral("否")},
                      [&](int i) { answered << QStringLiteral("second:%1").arg(i); });
  presenter.showAlert(QStringLiteral("third"));
  // "first" is on screen and does not count, so the two waiting are "second" and "third". They
  // have no box of their own yet, which is why the window holds just one.
  EXPECT_EQ(presenter.queuedCount(), 2);
  EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1);

  EXPECT_EQ(shownText(), QStringLiteral("first"));
  press(QStringLiteral("确定"));
  EXPECT_EQ(shownText(), QStringLiteral("second"));
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(shownButtons(), (QStringList{QStringLiteral("是"), QStringLiteral("否")}));
  EXPECT_EQ(presenter.currentBox()->defaultButton()->text(), QStringLiteral("是"));
  // The callback gets the position in the list of titles: 是 is 0 and 否 is 1, hence "second:1".
  press(QStringLiteral("否"));
  EXPECT_EQ(answered, QStringList{QStringLiteral("second:1")});
  EXPECT_EQ(shownText(), QStringLiteral("third"));
  press(QStringLiteral("确定"));
  EXPECT_EQ(presenter.currentBox(), nullptr);
  EXPECT_EQ(presenter.queuedCount(), 0);
}

TEST_F(AlertPresenterTest, AnAlertRaisedByAnAnswerQueuesBehindTheWaitingOnes) {
  presenter.showAlert(QStringLiteral("question"), {QStringLiteral("重新登录"), QStringLiteral("取消")},
                      [&](int) { presenter.showAlert(QStringLiteral("from answer")); });
  presenter.showAlert(QStringLiteral("waiting"));
  // The callback raises its alert while "waiting" is already queued, so the new one must not jump
  // ahead, even though it belongs to the box just answered.
  press(QStringLiteral("重新登录"));
  EXPECT_EQ(shownText(), QStringLiteral("waiting"));
  press(QStringLiteral("确定"));
  EXPECT_EQ(shownText(), QStringLiteral("from answer"));
}

TEST_F(AlertPresenterTest, ClosingTheBoxAnswersWithTheLastButtonAndLetsTheNextThrough) {
  int answer = -9;
  presenter.showAlert(QStringLiteral("q"), {QStringLiteral("a"), QStringLiteral("b")}, [&](int i) { answer = i; });
  presenter.showAlert(QStringLiteral("next"));
  // Escape counts as the last button: of "a" at 0 and "b" at 1 it picks 1. The starting value of
  // -9 shows that the callback really ran.
  QTest::keyClick(presenter.currentBox(), Qt::Key_Escape);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(shownText(), QStringLiteral("next"));
}

TEST_F(AlertPresenterTest, AnEmptyTextShowsOnlyTheButton) {
  presenter.showAlert(QString());
  EXPECT_EQ(shownText(), QString());
  EXPECT_EQ(shownButtons(), QStringList{QStringLiteral("确定")});
}
}  // namespace

namespace {
TEST(AlertPresenter, AWindowThatGoesAwayTakesItsBoxButNotTheQueue) {
  auto window = std::make_unique<QWidget>();
  window->show();
  VQAlertPresenter presenter(window.get());
  presenter.showAlert(QStringLiteral("first"));
  presenter.showAlert(QStringLiteral("second"));
  // The box is a child of the window and is deleted with it, so "first" goes away without an
  // answer. The wait lets the event loop run until "second" appears, now that the window is gone.
  window.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.currentBox() != nullptr; }, 2000));
  EXPECT_EQ(presenter.currentBox()->text(), QStringLiteral("second"));
  presenter.currentBox()->buttons().first()->click();
  EXPECT_EQ(presenter.currentBox(), nullptr);
}

TEST_F(AlertPresenterTest, AServersLongTextIsCutToAFewLinesWithAnEllipsisAndTheBoxStaysSmall) {
  const QString ellipsis(QChar(0x2026));
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one face, two UTF-16 units
  // Each row pairs a text with what may be left of it. In the row of short lines, the last line
  // kept loses its newline and gets the ellipsis, so exactly kMaxTextLines lines remain. In the
  // face row, the limit falls between the two units of one character; the whole character is
  // dropped, leaving kMaxTextChars - 1 letters before the ellipsis.
  const struct {
    const char* name;
    QString text;
    QString shown;
  } cases[] = {
      {"short", QStringLiteral("没有权限"), QStringLiteral("没有权限")},
      {"exactly the limit", QString(VQAlertPresenter::kMaxTextChars, 'a'), QString(VQAlertPresenter::kMaxTextChars, 'a')},
      {"ten megabytes", QString(10 * 1024 * 1024, 'b'), QString(VQAlertPresenter::kMaxTextChars, 'b') + ellipsis},
      {"many short lines", QStringLiteral("x\n").repeated(50000),
       QStringLiteral("x\n").repeated(VQAlertPresenter::kMaxTextLines - 1) + QStringLiteral("x") + ellipsis},
      {"a face on the cut", QString(VQAlertPresenter::kMaxTextChars - 1, 'c') + face + QStringLiteral("tail"),
       QString(VQAlertPresenter::kMaxTextChars - 1, 'c') + ellipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    presenter.showAlert(c.text);
    ASSERT_TRUE(presenter.currentBox());
    // Break chances (zero-width spaces) aside, the box shows the head of the text.
    EXPECT_EQ(shownText().remove(QChar(0x200B)), c.shown);
    // A long run of one letter has no space to wrap at, so the width bound is what puts the break
    // chances to the test.
    const QSize size = presenter.currentBox()->sizeHint();
    EXPECT_LT(size.height(), 400);
    EXPECT_LT(size.width(), 1000);
    press(QStringLiteral("确定"));
  }
}
}  // namespace

TEST_F(AlertPresenterTest, EachKindShowsItsIconAndAQuestionDefaultsToItsCancel) {
  const QStringList two{QStringLiteral("解散群组"), QStringLiteral("取消")};
  struct Case {
    const char* name;
    std::function<void(std::function<void(int)>)> raise;
    QMessageBox::Icon icon;
    QString defaultTitle;
  };
  // The information call takes no callback, so its row calls done itself. With the same two
  // titles, a warning defaults to the first and a question to the last, so pressing Enter on a
  // question does not carry out the step.
  const std::vector<Case> cases = {
      {"warning", [&](auto done) { presenter.showAlert(QStringLiteral("t"), two, done); }, QMessageBox::Warning,
       two.first()},
      {"success", [&](auto done) { presenter.showInformation(QStringLiteral("退出成功")); done(-1); },
       QMessageBox::Information, QStringLiteral("确定")},
      {"question", [&](auto done) { presenter.ask(QStringLiteral("t"), two, done); }, QMessageBox::Question,
       QStringLiteral("取消")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int answer = -2;
    c.raise([&](int i) { answer = i; });
    QMessageBox* box = presenter.currentBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->icon(), c.icon);
    EXPECT_EQ(box->defaultButton()->text(), c.defaultTitle);
    // Esc is the last button, never the step asked about.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(presenter.currentBox(), nullptr);
    // Cancel is the second of the two titles, hence index 1.
    if (c.icon == QMessageBox::Question) EXPECT_EQ(answer, 1);
  }
}
