// The style kit's makers: buttons a screen reader can name, labels that show text as it is.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "VQStyle.h"

namespace {
// The name a screen reader would speak for the widget.
QString spoken(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

// A text button is named by its current title, so a name fixed when the button was made would fail
// after setText. An icon button has no title and takes its name from the tooltip.
TEST(StyleTest, ButtonsAreNamedByTheirTitleAsItChangesOrByTheirTooltip) {
  QWidget parent;
  QPushButton* text = VQStyle::textButton(&parent, QStringLiteral("okBtn"), QStringLiteral("确定"));
  EXPECT_EQ(spoken(text), QStringLiteral("确定"));
  text->setText(QStringLiteral("取消黑名单"));
  EXPECT_EQ(spoken(text), QStringLiteral("取消黑名单"));
  QPushButton* icon = VQStyle::iconButton(&parent, QStringLiteral("addBtn"), QIcon(), QStringLiteral("添加"), QSize(20, 20));
  EXPECT_EQ(spoken(icon), QStringLiteral("添加"));
  EXPECT_EQ(icon->toolTip(), QStringLiteral("添加"));
}

TEST(StyleTest, LabelsShowMarkupAsTextInTheirSizeAndColour) {
  QWidget parent;
  QLabel* label = VQStyle::label(&parent, QStringLiteral("name"), 13, VQStyle::kBrandBlue, QStringLiteral("<b>x</b>"));
  // QLabel's default format guesses, and would show a bold x here; plain text keeps the tags as
  // typed.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->font().pixelSize(), 13);
  EXPECT_EQ(label->text(), QStringLiteral("<b>x</b>"));
  // The colour reaches the label through its style sheet, so it is looked for there and not in the
  // palette.
  EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("rgb(83,154,245)")));
}
}  // namespace

namespace {
TEST(StyleTest, AnElidedLabelEndsInAnEllipsisWithTheWholeTextAsTooltipAndFollowsItsWidth) {
  QWidget parent;
  parent.resize(1100, 40);
  // Qt holds back resize events of widgets that are not shown, and the label needs them to fit its
  // text again.
  parent.show();
  QLabel* label = VQStyle::label(&parent, QStringLiteral("name"), 13);
  label->show();
  label->resize(60, 20);
  const QString longName = QStringLiteral("System messages of <b>somebody</b>");
  VQStyle::setElidedText(label, longName);
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
  // The ellipsis counts towards the width: text and ellipsis together must fit in the 60 pixels.
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), 60);
  EXPECT_FALSE(label->toolTip().isEmpty());
  EXPECT_NE(label->toolTip(), longName);  // markup goes in escaped, shown as typed
  // Only the width changes here. The label has to find the whole text again by itself, so that
  // must be kept apart from the shortened text it displays.
  label->resize(1000, 20);
  EXPECT_EQ(label->text(), longName);
  EXPECT_TRUE(label->toolTip().isEmpty());  // nothing hidden, nothing to tell
}

TEST(StyleTest, AButtonFittedToItsTextIsWiderThanItsTitleInEitherLanguage) {
  QWidget parent;
  for (const QString& title : {QStringLiteral("邀请好友"), QStringLiteral("Invite friends")}) {
    QPushButton* b = VQStyle::textButton(&parent, QStringLiteral("b"), title);
    b->setFixedHeight(30);
    VQStyle::fitToText(b);
    // adjustSize() gives the button the width it asks for, which fitToText has to have settled
    // before.
    b->adjustSize();
    // The title needs at least 24 pixels beside it, measured in the button's own font, so that
    // neither language is cut.
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(title) + 24) << title.toStdString();
  }
}
}  // namespace
