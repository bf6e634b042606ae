// Every row kind: geometry and height, send marks, clicks, pictures, voice, file and card.
#include <QTextDocument>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <map>

#include "ChatFixture.h"
#include "VQAVCallCell.h"
#include "VQCardCell.h"
#include "VQChatBubble.h"
#include "VQConstant.h"
#include "VQEmoji.h"
#include "VQFileCell.h"
#include "VQFileLayout.h"
#include "VQImageCell.h"
#include "VQImageView.h"
#include "VQNotificationNames.h"
#include "VQRemindCell.h"
#include "VQTextCell.h"
#include "VQVideoCell.h"
#include "VQVoiceCell.h"
#include "VideoClip.h"

namespace {
QRect bubbleOf(VQBaseChatCell* cell) { return cell->bubbleBg()->geometry(); }
}  // namespace

class Rows : public ChatFixture {};

// One row of the geometry table, filled by position, so the order of the fields matters. A default
// QSize is invalid and so counts as empty, which is how the text and call rows skip the size
// check.
struct GeometryCase {
  const char* name;
  int type;
  bool own, room, header;
  int top;          // bubble top
  double height;    // row height; < 0: text, 40 + text height + extras
  QSize bubble;     // empty: not checked
};

// Most heights are the bubble plus a margin of 40, plus 40 for a time header and 15 for a
// nickname: an image gives 220 + 40 = 260, and 220 + 40 + 15 + 40 = 315 for another's in a room
// with a header. Voice differs, with 37 + 18 = 55 and only 10 more for the nickname. The tops
// follow no single sum: an own image under a header starts at 40, but at 65 in a room, while its
// height stays 300. Change an entry only together with the layout it pins.
TEST_F(Rows, EveryKindPlacesItsBubbleAndGivesItsHeightForOwnOtherRoomAndTimeHeader) {
  const QSize image(160, 220), file(250, 100), voice(120, 37);
  const GeometryCase cases[] = {
      // text
      {"text own", 1, true, false, false, 10, -1, {}},
      {"text own header", 1, true, false, true, 48, -1, {}},
      {"text own room", 1, true, true, false, 10, -1, {}},
      {"text own room header", 1, true, true, true, 48, -1, {}},
      {"text other", 1, false, false, false, 10, -1, {}},
      {"text other header", 1, false, false, true, 40, -1, {}},
      {"text other room", 1, false, true, false, 25, -1, {}},
      {"text other room header", 1, false, true, true, 65, -1, {}},
      // image and video
      {"image own", 2, true, false, false, 10, 260, image},
      {"image own header", 2, true, false, true, 40, 300, image},
      {"image own room header", 2, true, true, true, 65, 300, image},
      {"image other room", 2, false, true, false, 25, 275, image},
      {"image other room header", 2, false, true, true, 65, 315, image},
      {"video other", 6, false, false, false, 10, 260, image},
      {"video other room header", 6, false, true, true, 65, 315, image},
      // voice (5 s)
      {"voice own", 3, true, false, false, 10, 55, voice},
      {"voice own header", 3, true, false, true, 40, 95, voice},
      {"voice own room", 3, true, true, false, 10, 55, voice},
      {"voice own room header", 3, true, true, true, 40, 95, voice},
      {"voice other room", 3, false, true, false, 26, 65, voice},
      {"voice other room header", 3, false, true, true, 65, 105, voice},
      // file and card
      {"file own", 9, true, false, false, 10, 140, file},
      {"file own header", 9, true, false, true, 40, 180, file},
      {"card other room", 8, false, true, false, 25, 155, file},
      {"card other room header", 8, false, true, true, 65, 195, file},
      // call records
      {"call own", 104, true, false, false, 10, 55, {}},
      {"call own room header", 104, true, true, true, 40, 95, {}},
      {"call other room", 114, false, true, false, 25, 70, {}},
      {"call other room header", 120, false, true, true, 65, 110, {}},
      {"call other header", 113, false, false, true, 40, 95, {}},
  };
  // The trace adds the case name to a failure message, since the checks below share the same lines
  // for the whole table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = message(c.type, c.own, c.room, c.header, c.type == 1 ? QStringLiteral("hello there") : QStringLiteral("x"));
    // The length is set before the row is shown, because the voice entries expect the 120 wide
    // bubble that goes with 5 seconds.
    m->setTimeLen(5);
    VQBaseChatCell* cell = show(m);
    const QRect b = bubbleOf(cell);
    EXPECT_EQ(b.top(), c.top);
    double expected = c.height;
    if (expected < 0) {
      // Text height depends on the fonts of the machine, so it is measured here with the row's own
      // font and width instead of being written in the table. Another's text in a room with a
      // header then expects 40 + h + 15 + 40 = h + 95.
      const double h = VQEmoji::fittedSize(m->content(), VQTextCell::textFont(), kRowWidth).height();
      expected = 40 + h + (c.room && !c.own ? 15 : 0) + (c.header ? 40 : 0);
    }
    EXPECT_DOUBLE_EQ(VQChatRows::heightOf(kRowWidth, *m), expected);
    if (!c.bubble.isEmpty()) {
      EXPECT_EQ(b.size(), c.bubble);
    }
    // Own bubbles end 10 left of the avatar at the right edge; others start at 57.
    if (c.own)
      EXPECT_EQ(b.left() + b.width(), kRowWidth - 57);
    else
      EXPECT_EQ(b.left(), 57);
    // Row heights are doubles and widget geometry is whole pixels, so the height is rounded down
    // first. A bubble that reached into the last partial pixel would fail.
    EXPECT_LE(b.top() + b.height(), std::floor(expected)) << "the bubble stays inside its row";
    EXPECT_EQ(cell->headImage()->geometry(),
              QRect(c.own ? kRowWidth - 47 : 10, c.header ? 50 : 10, 37, 37));
    // isVisibleTo asks whether the label would show if the row did, so the answer does not depend
    // on the window being on screen.
    EXPECT_EQ(cell->nicknameLabel()->isVisibleTo(cell), c.room && !c.own);
    // A row may have no time label at all, which counts the same as a hidden one.
    EXPECT_EQ(cell->timeLabel() && cell->timeLabel()->isVisibleTo(cell), c.header);
  }
}

// The expected icon positions are spelled out as sums. For the received image x is 57 + 160 + 10 =
// 227, and y is 97 + 10 + 40 = 147: centred on the bubble's height and moved down by the header,
// but not by the nickname's 15.
TEST_F(Rows, TimeHeaderNicknameAndFailedIconMoveUnderTheHeader) {
  auto m = message(2, false, true, true);
  // An empty sender name must still leave the label in its usual place, 40 lower because of the
  // header.
  m->setFromUserName(QString());
  VQBaseChatCell* cell = show(m);
  EXPECT_EQ(cell->nicknameLabel()->text(), "");
  EXPECT_EQ(cell->nicknameLabel()->geometry(), QRect(62, 46, 200, 20));
  ASSERT_TRUE(cell->timeLabel());
  EXPECT_EQ(cell->timeLabel()->geometry(), QRect((kRowWidth - 80) / 2, 17, 80, 15));
  EXPECT_EQ(cell->timeLabel()->text(), VQBaseChatCell::timeText(*m));
  // Comparing with timeText alone would accept any format, so the text is also built from a fixed
  // instant. Converting to local time keeps the check valid in every time zone.
  EXPECT_EQ(cell->timeLabel()->text(),
            QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime().toString(QStringLiteral("MM-dd HH:mm")));
  EXPECT_EQ(cell->sendFailed()->geometry(), QRect(57 + 160 + 10, (220 - 26) / 2 + 10 + 40, 26, 26));

  auto own = message(9, true, false, false);
  own->setIsSend(VQSendState::kFailed);
  VQBaseChatCell* mine = show(own);
  // On an own row the icon sits to the left of the bubble: 250 for the bubble, then 26 for the
  // icon and a gap of 10. Its y is 37 + 10 = 47.
  EXPECT_EQ(mine->sendFailed()->geometry(), QRect(kRowWidth - 57 - 250 - 36, (100 - 26) / 2 + 10, 26, 26));
  EXPECT_TRUE(mine->sendFailed()->isVisibleTo(mine));
  EXPECT_FALSE(mine->nicknameLabel()->isVisibleTo(mine));
}

TEST_F(Rows, NoticeRowIsOneCentredLineWithTheTimeOnlyUnderAHeader) {
  auto m = message(10, false, false, false, QStringLiteral("你已添加了Bob"));
  auto* cell = static_cast<VQRemindCell*>(show(m));
  EXPECT_EQ(cell->messageRemind()->text(), QStringLiteral("你已添加了Bob"));
  EXPECT_EQ(VQChatRows::heightOf(kRowWidth, *m), 20);
  EXPECT_FALSE(cell->headImage()->isVisibleTo(cell));
  EXPECT_FALSE(cell->nicknameLabel()->isVisibleTo(cell));
  m->setIsShowTime(true);
  // The same cell is filled again after the message changed. The time must now appear inside the
  // notice text, and the height must stay 20, unlike the other kinds, which grow by 40.
  VQChatRows::fill(cell, host.get(), 0, m);
  EXPECT_EQ(cell->messageRemind()->text(), QStringLiteral("你已添加了Bob (%1)").arg(VQBaseChatCell::timeText(*m)));
  EXPECT_EQ(VQChatRows::heightOf(kRowWidth, *m), 20);
  EXPECT_FALSE(cell->timeLabel() && cell->timeLabel()->isVisibleTo(cell)) << "a notice never shows the header";
  EXPECT_EQ(cell->messageRemind()->geometry().width(), kRowWidth);
}

// The two rows differ only in the header flag, so equal widths show that the header does not
// affect the bubble. The icon depends on the type and the side: 104 gives "dianhua" when received
// and "dianhua1" when own.
TEST_F(Rows, CallRecordIsAsWideWithOrWithoutATimeHeaderAndShowsItsKindsIcon) {
  auto plain = message(104, true, false, false, QStringLiteral("语音通话 时长 12 秒"));
  auto headed = message(104, true, false, true, QStringLiteral("语音通话 时长 12 秒"));
  EXPECT_EQ(bubbleOf(show(plain)).width(), bubbleOf(show(headed)).width());
  const std::pair<int, const char*> icons[] = {{103, "dianhua"}, {104, "dianhua"}, {120, "dianhua"},
                                               {113, "luxiang"}, {114, "luxiang"}, {115, "luxiang"}};
  for (const auto& [type, icon] : icons) {
    EXPECT_EQ(VQAVCallCell::iconName(*message(type, false)), icon) << type;
    EXPECT_EQ(VQAVCallCell::iconName(*message(type, true)), QString(icon) + "1") << type;
  }
}

// Expected marks for one message state. The failed flag stands for the resend icon and is checked
// apart from the image named by mark; the default of awaited lets the other entries leave it out.
struct MarkCase {
  const char* name;
  int type;
  bool own, room;
  int isSend;
  bool isRead;
  bool failed;
  const char* mark;  // "" none
  bool awaited = false;  // the session was handed it and awaits its receipt
};

// State 0 alone does not decide the icon: with a receipt awaited there is no mark, without one the
// resend icon appears. A received message shows no resend icon even in state -2, and an own room
// message shows no "read" mark even when it is read.
TEST_F(Rows, SendMarksFollowTheSendStateOfOwnOneToOneMessagesOnly) {
  const MarkCase cases[] = {
      {"own sending", 1, true, false, 0, false, false, "", true},
      {"own stuck sending", 1, true, false, 0, false, true, ""},  // no receipt awaited: resendable
      {"own delivered", 1, true, false, 1, false, false, "send"},
      {"own read", 1, true, false, 1, true, false, "read"},
      {"own failed", 1, true, false, -2, false, true, ""},
      {"own room delivered", 1, true, true, 1, true, false, ""},
      {"own room failed", 2, true, true, -2, false, true, ""},
      {"own file read", 9, true, false, 1, true, false, "read"},
      {"received", 1, false, false, 1, false, false, ""},
      {"received failed state", 1, false, false, -2, false, false, ""},
      {"received voice unread", 3, false, false, 1, false, false, "new_tips"},
      {"received voice read", 3, false, false, 1, true, false, ""},
      {"received room voice unread", 3, false, true, 1, false, false, "new_tips"},
  };
  // One row per kind, reused across the cases, as the transcript does.
  std::map<int, VQBaseChatCell*> reused;
  // The order of the cases matters, because a refilled row must drop what the case before it
  // showed. "own read" leaves the "read" image on the text row, and "own failed" right after it
  // expects that image gone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = message(c.type, c.own, c.room);
    m->setIsSend(c.isSend);
    m->setIsRead(c.isRead);
    // Recorded before the row is filled, so that the first case already counts as awaiting its
    // receipt when its marks are chosen.
    if (c.awaited) sender.sent.emplace_back(m, QString());
    // A reference into the map: the first lookup of a type inserts a null pointer, and assigning
    // to cell stores the new row there. Later cases rely on that row staying alive while other
    // kinds are shown.
    VQBaseChatCell*& cell = reused[c.type];
    if (!cell) {
      cell = show(m);
    } else {
      VQChatRows::fill(cell, host.get(), 0, m);
    }
    EXPECT_EQ(cell->sendFailed()->isVisibleTo(cell), c.failed);
    const bool markShown = cell->readImage() && cell->readImage()->isVisibleTo(cell);
    // The image name is read only while the image is visible, so a hidden image that keeps an old
    // name counts as no mark.
    EXPECT_EQ(markShown ? cell->readImageName() : QString(), QString(c.mark));
    if (markShown && QString(c.mark) == "new_tips") {
      const QRect b = bubbleOf(cell);
      // The unread dot sits 2 to the right of the bubble. The delivery marks below go to its left,
      // 25 wide and starting 40 before it, which leaves a gap of 15.
      EXPECT_EQ(cell->readImage()->geometry(), QRect(b.left() + b.width() + 2, b.top() + 13, 8, 8));
    } else if (markShown) {
      const QRect b = bubbleOf(cell);
      EXPECT_EQ(cell->readImage()->geometry(), QRect(b.left() - 40, b.top() + 2, 25, 15));
    }
  }
}

TEST_F(Rows, AReusedRowMovesItsAvatarAndFailedIconToTheOtherSide) {
  auto own = message(1, true);
  own->setIsSend(VQSendState::kFailed);
  VQBaseChatCell* cell = show(own);
  EXPECT_EQ(cell->headImage()->x(), kRowWidth - 47);
  EXPECT_LT(cell->sendFailed()->x(), bubbleOf(cell).left());
  auto other = message(1, false);
  VQChatRows::fill(cell, host.get(), 1, other);
  EXPECT_EQ(cell->headImage()->x(), 10);
  // The position is checked although the icon is hidden here, so it is already on the right side
  // if it is shown later.
  EXPECT_EQ(cell->sendFailed()->x(), bubbleOf(cell).left() + bubbleOf(cell).width() + 10);
  EXPECT_FALSE(cell->sendFailed()->isVisibleTo(cell));
  // Own rows follow the row's right edge when the transcript is resized.
  VQChatRows::fill(cell, host.get(), 2, own);
  // There is no fill after the resize, so the cell itself has to move its avatar and bubble to the
  // new edge.
  cell->resize(800, cell->height());
  EXPECT_EQ(cell->headImage()->x(), 800 - 47);
  EXPECT_EQ(bubbleOf(cell).left() + bubbleOf(cell).width(), 800 - 57);
}

// The spy listens to all six names in every case, so a click that posts a wrong or an additional
// notification is counted too. A null expected name means that the click must post nothing, as for
// text, notice and video bubbles.
TEST_F(Rows, EachClickPostsExactlyOneNotificationWithItsMessage) {
  const QStringList names = {VQNote::kCellImageNotifaction,       VQNote::kCellVideoNotifaction,
                             VQNote::kCellSystemFileNotifaction,  VQNote::kCellShowCardNotifaction,
                             VQNote::kCellSystemAVCallNotifaction, VQNote::kCellResendMsgNotifaction};
  const std::pair<int, QString> bubbles[] = {
      {1, QString()}, {10, QString()}, {6, QString()},
      {2, VQNote::kCellImageNotifaction}, {9, VQNote::kCellSystemFileNotifaction},
      {8, VQNote::kCellShowCardNotifaction}, {104, VQNote::kCellSystemAVCallNotifaction},
      {120, VQNote::kCellSystemAVCallNotifaction},
  };
  for (const auto& [type, expected] : bubbles) {
    SCOPED_TRACE(type);
    NotificationSpy spy(names);
    auto m = message(type, false, false, false, type == 10 ? QStringLiteral("notice") : QStringLiteral("x"));
    VQBaseChatCell* cell = show(m);
    QTest::mouseClick(cell->bubbleBg(), Qt::LeftButton, {}, cell->bubbleBg()->rect().center() + QPoint(30, 30));
    if (expected.isNull()) {
      EXPECT_EQ(spy.count(), 0);
    } else {
      // ASSERT leaves the test here when the count is wrong, because front() on an empty list
      // below would be undefined.
      ASSERT_EQ(spy.count(), 1);
      EXPECT_EQ(spy.names().value(0), expected);
      EXPECT_EQ(spy.objects<VQMessagePtr>(expected).front(), m);
    }
  }
}

// The second fill gives the same cell a new index and message, and the next click must report
// those. The exact count of 2 also catches a fill that connects the icon again, since the second
// click would then post twice.
TEST_F(Rows, TheFailedIconAsksForAResendWithTheRowIndexAndTheMessageId) {
  NotificationSpy spy({VQNote::kCellResendMsgNotifaction});
  auto m = message(1, true);
  m->setIsSend(VQSendState::kFailed);
  VQBaseChatCell* cell = show(m, 7);
  click(cell->sendFailed());
  auto again = message(1, true);
  again->setIsSend(VQSendState::kFailed);
  VQChatRows::fill(cell, host.get(), 9, again);
  click(cell->sendFailed());
  ASSERT_EQ(spy.count(), 2);
  // The parentheses around the vector keep the preprocessor from splitting the macro argument at
  // the comma.
  EXPECT_EQ(spy.objects<int>(VQNote::kCellResendMsgNotifaction), (std::vector<int>{7, 9}));
  EXPECT_EQ(spy.posts()[0].userInfo.value("messageId").toString(), m->messageId());
  EXPECT_EQ(spy.posts()[1].userInfo.value("messageId").toString(), again->messageId());
}

TEST_F(Rows, CopyPutsTheStoredTextWithItsTagsOnTheClipboard) {
  // A known old value shows that the menu action really replaced the clipboard text.
  QApplication::clipboard()->setText(QStringLiteral("old"));
  auto m = message(1, false, false, false, QStringLiteral("hi [smile] you"));
  auto* cell = static_cast<VQTextCell*>(show(m));
  EXPECT_EQ(cell->rightMouseMenu(), cell->rightMouseMenu()) << "one menu per row";
  ASSERT_EQ(cell->rightMouseMenu()->actions().size(), 1);
  EXPECT_EQ(cell->rightMouseMenu()->actions()[0]->text(), QStringLiteral("复制"));
  cell->rightMouseMenu()->actions()[0]->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "hi [smile] you");
}

TEST_F(Rows, ALoneFaceGivesABubbleJustWideEnoughForItAndPeerTextIsPlain) {
  auto face = message(1, false, false, false, QStringLiteral("[smile]"));
  // The face's width is followed by 5 and 20 of extra space, so a bubble sized for the written tag
  // "[smile]" would not match.
  EXPECT_EQ(bubbleOf(show(face)).width(), VQEmoji::kFaceWidth + 5 + 20);
  // Every label that shows peer text takes it as plain text.
  const QString markup = QStringLiteral("<b>Eve</b><img src=file:///etc/passwd>");
  auto room = message(9, false, true, false);
  room->setFromUserName(markup);
  // The closing tag is written with a backslash because a slash would count as a path separator
  // and cut the name there. The expected name is what follows the last slash.
  room->setFileName(QStringLiteral("/home/eve/<i>x<\\i>.pdf"));
  auto* file = static_cast<VQFileCell*>(show(room));
  // A QLabel left on automatic format would render such a string as rich text, so the format is
  // checked as well as the text.
  EXPECT_EQ(file->nicknameLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(file->nicknameLabel()->text(), markup);
  EXPECT_EQ(file->fileNameLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(file->fileNameLabel()->accessibleName(), "<i>x<\\i>.pdf");
  auto* call = static_cast<VQAVCallCell*>(show(message(104, false, false, false, markup)));
  EXPECT_EQ(call->avLabel()->textFormat(), Qt::PlainText);
  auto* notice = static_cast<VQRemindCell*>(show(message(10, false, false, false, markup)));
  EXPECT_EQ(notice->messageRemind()->textFormat(), Qt::PlainText);
}

TEST_F(Rows, ALongFileNameFitsItsLabelEndedByAnEllipsisAndTheTooltipHoldsTheWholeNameAsPlainText) {
  const QString longName = QStringLiteral("<b>季度<\\b>总结_") + QString(60, QLatin1Char('W')) + QStringLiteral("_final_final.pdf");
  const struct {
    QString name;
    bool cut;
  } cases[] = {{QStringLiteral("short.pdf"), false}, {QStringLiteral("季度总结 2024.pdf"), false}, {longName, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    auto f = message(9, false);
    f->setFileName(QStringLiteral("/home/bob/") + c.name);
    auto* file = static_cast<VQFileCell*>(show(f));
    QLabel* label = file->fileNameLabel();
    const QFontMetrics fm(label->font());
    // The label's text carries its own line breaks, so it is split at them and measured line by
    // line with the label's font.
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    EXPECT_LE(lines.size() * fm.lineSpacing(), label->height()) << "every line inside the label";
    for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), label->width()) << line.toStdString();
    EXPECT_EQ(label->text().endsWith(QChar(0x2026)), c.cut);
    // Line breaks are removed before comparing, so a name wrapped over several lines still counts
    // as whole.
    EXPECT_EQ(QString(label->text()).remove(QLatin1Char('\n')) == c.name, !c.cut) << "a name that fits is whole";
    EXPECT_EQ(label->accessibleName(), c.name);
    const QString tip = file->bubbleBg()->toolTip();
    if (c.cut) {
      QTextDocument shown;
      // The tooltip is read back as HTML. If the name were not escaped, its <b> would be taken as
      // a tag and be absent from the plain text.
      shown.setHtml(tip);
      EXPECT_EQ(shown.toPlainText(), c.name) << "the whole name, its markup shown as written";
    } else {
      EXPECT_TRUE(tip.isEmpty());
    }
  }
}

TEST_F(Rows, FileAndCardRowsShowTheNameAndTheirCaption) {
  auto f = message(9, false);
  f->setFileName(QStringLiteral("/Users/bob/报告/季度总结 2024.pdf"));
  auto* file = static_cast<VQFileCell*>(show(f));
  EXPECT_EQ(file->fileNameLabel()->accessibleName(), QStringLiteral("季度总结 2024.pdf"));
  EXPECT_EQ(file->title()->text(), VQConstant::L("VQ_File"));
  EXPECT_EQ(file->title()->font().pixelSize(), 15);
  // An empty path gives an empty name, and a name without a directory comes back unchanged.
  EXPECT_EQ(VQFileCell::shownName(QString()), "");
  EXPECT_EQ(VQFileCell::shownName("plain.txt"), "plain.txt");

  auto c = message(8, false, false, false, QStringLiteral("Alice"));
  c->setObjectId(QString::number(kBob));
  auto* card = static_cast<VQCardCell*>(show(c));
  EXPECT_EQ(card->fileNameLabel()->accessibleName(), "Alice");
  EXPECT_EQ(card->title()->text(), VQConstant::L("VQ_BusinessCard"));
  EXPECT_EQ(card->title()->font().pixelSize(), 13);
  // The file row is read again after the card row was shown, so both must be alive here. The
  // card's smaller title, 13 against 15 pixels, sits 2 lower.
  EXPECT_EQ(card->title()->y(), file->title()->y() + 2);
}
