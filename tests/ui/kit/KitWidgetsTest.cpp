// The small pieces: badge, coloured button, overlay host, screen base, shipped pictures.

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "VQBadge.h"
#include "VQBaseViewController.h"
#include "VQButton.h"
#include "VQImages.h"
#include "VQMyTools.h"
#include "VQNotificationCenter.h"
#include "VQOverlayHost.h"

namespace {
// Zero, a negative count or text without a leading number gives the text "0" and hides the badge,
// with the dot or without it. A positive count up to 99 is shown as the string it came in, so
// "12abc" counts as 12 but keeps its letters and " 7" keeps its blank. Above that the text stops
// at "99". With the dot on, a positive count leaves the text empty and the badge visible.
TEST(BadgeRule, TurnsACountIntoWhatTheBadgeShows) {
  struct Case {
    const char* count;
    bool dot;
    const char* text;
    bool visible;
  };
  const Case cases[] = {
      {"0", false, "0", false},     {"5", false, "5", true},     {"99", false, "99", true},
      {"100", false, "99", true},   {"150", false, "99", true},  {"-3", false, "0", false},
      {"", false, "0", false},      {"abc", false, "0", false},  {"12abc", false, "12abc", true},
      {" 7", false, " 7", true},    {"4", true, "", true},       {"0", true, "0", false},
      {"-1", true, "0", false},     {"250", true, "", true},
  };
  for (const Case& c : cases) {
    // The rows share the same two checks, so the trace tells which count failed.
    SCOPED_TRACE(std::string(c.count) + (c.dot ? " dot" : ""));
    const VQBadge::State s = VQBadge::stateFor(QString::fromUtf8(c.count), c.dot);
    EXPECT_EQ(s.text, QString::fromUtf8(c.text));
    EXPECT_EQ(s.visible, c.visible);
  }
}

// Leading blanks are skipped, a sign is taken, and reading stops at the first character that is no
// digit: "  -42x" gives -42. With no digit at the start the value is 0, and a number too large for
// an int stops at INT_MAX and does not wrap to a negative one, which would hide the badge.
TEST(BadgeRule, ReadsNumbersTheLenientWay) {
  EXPECT_EQ(VQBadge::integerValue(QStringLiteral("  -42x")), -42);
  EXPECT_EQ(VQBadge::integerValue(QStringLiteral("+8")), 8);
  EXPECT_EQ(VQBadge::integerValue(QStringLiteral("x8")), 0);
  EXPECT_EQ(VQBadge::integerValue(QStringLiteral("99999999999")), INT_MAX);
}

TEST(Badge, ShowsAndHidesByTheRule) {
  QWidget parent;
  VQBadge badge(&parent);
  // isVisible() is true only if the parents are visible too, so the parent has to be shown before
  // the badge is checked.
  parent.show();
  badge.setCount(QStringLiteral("150"));
  EXPECT_TRUE(badge.isVisible());
  EXPECT_EQ(badge.text(), QStringLiteral("99"));
  // The badge keeps the count as it was set; only the drawn text is cut to "99".
  EXPECT_EQ(badge.count(), QStringLiteral("150"));
  badge.setDot(true);
  EXPECT_TRUE(badge.text().isEmpty());
  // The dot is still on here: a count of zero hides the badge all the same.
  badge.setCount(QStringLiteral("0"));
  EXPECT_FALSE(badge.isVisible());
  badge.setDiameter(10);
  EXPECT_EQ(badge.size(), QSize(10, 10));
}

TEST(Button, DrawsItsTitleInItsColour) {
  VQButton button(QStringLiteral("登录"));
  button.resize(120, 36);
  button.setTextColor(QColor(255, 0, 0));
  EXPECT_EQ(button.textColor(), QColor(255, 0, 0));
  // grab() renders the button into a pixmap without showing it, so no window has to be exposed
  // first.
  const QImage image = button.grab().toImage();
  bool red = false;
  for (int y = 0; y < image.height() && !red; ++y)
    for (int x = 0; x < image.width() && !red; ++x) {
      const QColor c = image.pixelColor(x, y);
      // Antialiasing blends the edges of the strokes with the background, so the limits accept a
      // nearly pure red, and one such pixel is enough.
      red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
  EXPECT_TRUE(red);

  VQButton empty;
  empty.setTextColor(Qt::red);
  EXPECT_TRUE(empty.text().isEmpty());
}

// Covering gives the overlay a new parent and the size of the host, and later resizes of the host
// carry over until remove() lets it go.
TEST(OverlayHost, KeepsTheOverlayOverTheWholeHostAndInFront) {
  QWidget host;
  host.resize(300, 200);
  host.show();
  auto* below = new QWidget(&host);
  // Declared after the host, the overlay is destroyed first. The other way round the host would
  // delete a child that lives on the stack.
  QWidget overlay;
  VQOverlayHost::cover(&host, &overlay);
  EXPECT_EQ(overlay.parentWidget(), &host);
  EXPECT_EQ(overlay.geometry(), host.rect());
  EXPECT_EQ(VQOverlayHost::hostOf(&overlay), &host);
  host.resize(500, 400);
  EXPECT_EQ(overlay.geometry(), QRect(0, 0, 500, 400));

  // raise() puts the sibling last among the host's children, which is the front. Covering the same
  // host again has to bring the overlay back there.
  below->raise();
  VQOverlayHost::cover(&host, &overlay);
  EXPECT_EQ(host.children().last(), &overlay);

  VQOverlayHost::remove(&overlay);
  EXPECT_EQ(overlay.parentWidget(), nullptr);
  EXPECT_TRUE(overlay.isHidden());
  EXPECT_EQ(VQOverlayHost::hostOf(&overlay), nullptr);
  // The removed overlay no longer follows: it keeps 500 by 400 while its old host shrinks to 100
  // by 100.
  host.resize(100, 100);
  EXPECT_EQ(overlay.size(), QSize(500, 400));
}

TEST(OverlayHost, MovesToANewHost) {
  QWidget a, b;
  a.resize(100, 100);
  b.resize(300, 300);
  QWidget overlay;
  VQOverlayHost::cover(&a, &overlay);
  VQOverlayHost::cover(&b, &overlay);
  // The first host must have lost its hold on the overlay, or this resize would shrink it to 50 by
  // 50 on the second one.
  a.resize(50, 50);
  EXPECT_EQ(overlay.parentWidget(), &b);
  EXPECT_EQ(overlay.geometry(), b.rect());
}

// A screen that counts its loads and registers two observers on loading, so that both the lazy
// load and the cleanup can be seen from outside.
class Screen : public VQBaseViewController {
 public:
  int loads = 0;

 protected:
  void viewDidLoad() override {
    VQBaseViewController::viewDidLoad();
    ++loads;
    observe(QStringLiteral("kUpdateUserNotifaction"), [](const VQNotification&) {});
    observe(QStringLiteral("xmppLoginNotifaction"), [](const VQNotification&) {});
  }
};

TEST(BaseViewController, LoadsItsViewOnceOnFirstUse) {
  Screen s;
  EXPECT_FALSE(s.isViewLoaded());
  // Construction loads nothing; the first view() does. The second call and show() find the view
  // loaded, so the count stays at 1.
  EXPECT_EQ(s.view(), &s);
  s.view();
  s.show();
  EXPECT_EQ(s.loads, 1);
  EXPECT_EQ(s.contextMenuPolicy(), Qt::PreventContextMenu);
  EXPECT_EQ(s.wait(), VQWaitView::sharedInstance());
}

TEST(BaseViewController, StopsObservingWhenDestroyed) {
  auto& center = VQNotificationCenter::defaultCenter();
  // The notification centre is shared by the whole process, so the count is compared with what was
  // there before the screen.
  const int before = center.observerCount(QStringLiteral("kUpdateUserNotifaction"));
  {
    Screen s;
    s.view();
    EXPECT_EQ(center.observerCount(QStringLiteral("kUpdateUserNotifaction")), before + 1);
  }
  EXPECT_EQ(center.observerCount(QStringLiteral("kUpdateUserNotifaction")), before);
  EXPECT_EQ(center.observerCount(QStringLiteral("xmppLoginNotifaction")), 0);
}

TEST(Images, EveryNamedPictureIsShipped) {
  for (const char* name : {"msg", "msg_press", "friend", "friend_press", "group", "group_press", "avatar_normal",
                           "groupImage", "im_10000", "im_10001", "im_10002", "setting", "add"}) {
    SCOPED_TRACE(name);
    const QImage image = VQImages::named(QString::fromLatin1(name), QSize(40, 40));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(40, 40));
    // Counts the pixels that are not fully transparent. More than 40 of the 1600 must be drawn, so
    // a blank picture of the right size fails.
    int drawn = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) drawn += image.pixelColor(x, y).alpha() > 0;
    EXPECT_GT(drawn, 40);
  }
  EXPECT_TRUE(VQImages::named(QStringLiteral("im_10003")).isNull());
  // A name is not taken as a path: "msg" exists, but the way to it through a parent directory is
  // refused.
  EXPECT_FALSE(VQImages::exists(QStringLiteral("../images/msg")));
}
}  // namespace

TEST(MyTools, BottomLineIsALightGreyViewOfTheFrame) {
  // The line comes back without a parent, so the caller owns it; here the unique_ptr deletes it.
  std::unique_ptr<QWidget> line(VQMyTools::bottomLineWithFrame(QRect(0, 59, 300, 1)));
  EXPECT_EQ(line->geometry(), QRect(0, 59, 300, 1));
  // A plain child widget paints its palette's window colour only with this flag set; without it
  // the line would not be seen.
  EXPECT_TRUE(line->autoFillBackground());
  EXPECT_EQ(line->palette().color(QPalette::Window), QColor::fromRgbF(0.9, 0.9, 0.9));
  EXPECT_EQ(line->parent(), nullptr);
}
