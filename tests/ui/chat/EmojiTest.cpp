// The face list, the tag scanner and the emoji text view.
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "VQConstant.h"
#include "VQEmoji.h"
#include "VQFaceList.h"
#include "VQMessageTexts.h"

namespace {
// Tests three layers that build on one another: the face table that turns a bracketed English name
// into an index and a picture, the scanner that cuts a message into runs, and the view that shows
// a run naming a face as a picture and the rest as plain text. The helpers read the outcome back
// from the view's text document rather than from pixels. The view tests set the pane width before
// the text, and hold the widget's size against the static fittedSize, since the two must agree.
int imageCount(const QTextDocument& doc) {
  int n = 0;
  // Qt merges neighbouring characters of equal format into one fragment, so two equal faces side
  // by side may share one. Adding the fragment's length counts both, where adding 1 would count
  // one.
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) n += it.fragment().length();
  return n;
}
// What a reader sees: faces and the invisible break opportunities left out.
QString textWithoutFaces(const QTextDocument& doc) {
  QString t = doc.toPlainText();
  // The document's plain text holds one U+FFFC in the place of each picture.
  t.remove(QChar::ObjectReplacementCharacter);
  t.remove(QChar(0x200B));
  return t;
}
// The size is in pixels, not points, so measured widths do not change with the screen's
// resolution.
QFont font15() {
  QFont f;
  f.setPixelSize(15);
  return f;
}
}  // namespace

TEST(FaceList, TheShippedTableHasAHundredFacesWithPicturesAndBothNames) {
  const VQFaceList& faces = VQFaceList::shared();
  ASSERT_EQ(faces.count(), 100);
  EXPECT_EQ(faces.shortNameArrayE().value(0), "[smile]");
  EXPECT_EQ(faces.shortNameArrayC().value(0), QStringLiteral("[微笑]"));
  EXPECT_EQ(faces.imageArray().value(0), "f000.png");
  for (int i = 0; i < faces.count(); ++i) {
    const QImage picture = faces.imageAt(i);
    EXPECT_EQ(picture.size(), QSize(64, 64)) << faces.imageArray().value(i).toStdString();
    // The first row with a name wins the lookup, so a name repeated further down would give the
    // earlier index here and fail.
    EXPECT_EQ(faces.indexOfTag(faces.shortNameArrayE().value(i)), i) << "English names are unique";
  }
  // A set drops repeats, so its size is 100 only if no two Chinese names are equal.
  EXPECT_EQ(QSet<QString>(faces.shortNameArrayC().begin(), faces.shortNameArrayC().end()).size(), 100);
}

TEST(FaceList, FirstRowOfADuplicateNameWinsAndOnlyExactEnglishTagsAreFaces) {
  // The rows hold bare names; the brackets belong to the tag, so "x" is looked up as "[x]". Rows 0
  // and 1 share a name on purpose.
  const QList<QVariantMap> rows = {
      {{"filename", "a.png"}, {"english", "x"}, {"chinese", "甲"}},
      {{"filename", "b.png"}, {"english", "x"}, {"chinese", "乙"}},
      {{"filename", "c.png"}, {"english", "Big Smile"}, {"chinese", "大"}},
  };
  const VQFaceList faces(rows, QStringLiteral("en-US"));
  EXPECT_EQ(faces.indexOfTag("[x]"), 0);
  // The shadowed row 1 keeps its place in the table, so this is index 2, not 1.
  EXPECT_EQ(faces.indexOfTag("[Big Smile]"), 2);
  for (const char* notFace : {"[X]", "[ x]", "[x ]", "[甲]", "x", "[big smile]", ""})
    EXPECT_EQ(faces.indexOfTag(QString::fromUtf8(notFace)), -1) << notFace;
  // Addresses are compared, not contents: shortNameArray() hands out one of the two lists by
  // reference, picked by the language.
  EXPECT_EQ(&faces.shortNameArray(), &faces.shortNameArrayE());
  const VQFaceList chinese(rows, QStringLiteral("zh-CN"));
  EXPECT_EQ(&chinese.shortNameArray(), &chinese.shortNameArrayC());
  EXPECT_EQ(chinese.indexOfTag("[x]"), 0) << "English tags are recognised in every language";
  const VQFaceList empty({}, QStringLiteral("zh-CN"));
  EXPECT_EQ(empty.count(), 0);
  EXPECT_TRUE(empty.shortNameArray().isEmpty());
  EXPECT_EQ(empty.indexOfTag("[smile]"), -1);
}

TEST(FaceList, PictureNamesCannotReachOutsideTheFaceFolder) {
  EXPECT_FALSE(VQFaceList::pictureNamed("f000.png").isNull());
  for (const char* bad : {"../images/add.svg", "/etc/passwd", "f000.png/..", ":/faces/f000.png", "f000"})
    EXPECT_TRUE(VQFaceList::pictureNamed(bad).isNull()) << bad;
}

// One input and its exact runs in order. A text that ends in a cut, as "[smile]" does, has an
// empty last run.
struct TokenCase {
  const char* text;
  QStringList runs;
};

TEST(EmojiTokeniser, CutsTagsAtTheFirstClosingBracketAndAtSignsOnlyInAnOpenRest) {
  // A tag runs from the first opening bracket to the first closing one, so "[a[b]c" gives "[a[b]"
  // and "c". In "][smile]" the closing bracket comes first and nothing is cut. An at sign cuts
  // only where a bracket stands open: "[ab@c" is cut in three, "a@b" stays whole.
  const TokenCase cases[] = {
      {"hello", {"hello"}},
      {"a[smile]b", {"a", "[smile]", "b"}},
      {"[smile][grin]", {"[smile]", "[grin]", ""}},
      {"[smile]", {"[smile]", ""}},
      {"][smile]", {"][smile]"}},
      {"[a[b]c", {"[a[b]", "c"}},
      {"[ab@c", {"[ab", "@", "c"}},
      {"@[x", {"@", "[x"}},
      {"a@b", {"a@b"}},
      {"x[y@", {"x[y", "@", ""}},
      {"", {""}},
      {"[微笑]好", {"[微笑]", "好"}},
  };
  for (const auto& c : cases) {
    QStringList runs;
    VQEmoji::getImageRange(QString::fromUtf8(c.text), runs);
    EXPECT_EQ(runs, c.runs) << c.text;
  }
  QStringList none;
  VQEmoji::getImageRange(QString(), none);
  EXPECT_TRUE(none.isEmpty());
}

TEST(EmojiTokeniser, HostileBracketFloodsAreScannedWithoutRecursionInOnePass) {
  // Brackets that never close, at signs that each may cut, and short tags in a row. A scanner
  // calling itself once per run would go 40000 levels deep on the repeated "[x]".
  const QString floods[] = {
      QString(100000, QLatin1Char('[')),
      QString(100000, QLatin1Char('@')),
      QStringLiteral("[@").repeated(50000),
      QLatin1Char('[') + QString(100000, QLatin1Char('@')),
      QStringLiteral("[x]").repeated(40000),
      QStringLiteral("[smile]@").repeated(10000),
  };
  for (const QString& text : floods) {
    QStringList runs;
    VQEmoji::getImageRange(text, runs);
    EXPECT_EQ(runs.join(QString()), text) << "runs cover the text exactly";
    const QSizeF size = VQEmoji::fittedSize(text, font15(), 600);
    EXPECT_GT(size.height(), 0);
  }
}

// The shown text leaves the pictures out, so "hi [smile] there" keeps both spaces around the gap.
struct FaceCase {
  const char* text;
  int faces;
  const char* shownText;
};

class EmojiView : public ChatFixture {};

TEST_F(EmojiView, KnownTagsBecomePicturesAndEverythingElseStaysText) {
  // Being cut as a tag is not enough: "[sm[ile]" and the Chinese name are bracketed runs too, but
  // neither is an English name in the table, so they stay as typed.
  const FaceCase cases[] = {
      {"hi [smile] there", 1, "hi  there"},
      {"[smile][grin]", 2, ""},
      {"[Smile]", 0, "[Smile]"},
      {"[ smile]", 0, "[ smile]"},
      {"[微笑]", 0, "[微笑]"},
      {"[sm[ile]", 0, "[sm[ile]"},
      {"][smile]", 0, "][smile]"},
      {"[nosuchface]", 0, "[nosuchface]"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    VQEmoji view;
    view.setFont(font15());
    view.setPaneWidth(600);
    view.setStringValue(QString::fromUtf8(c.text));
    EXPECT_EQ(imageCount(*view.document()), c.faces) << c.text;
    EXPECT_EQ(textWithoutFaces(*view.document()), QString::fromUtf8(c.shownText)) << c.text;
  }
}

TEST_F(EmojiView, PeerMarkupShowsAsTyped) {
  // The last text has a real face tag inside markup: the scanner takes no notice of the angle
  // brackets around it.
  const char* hostile[] = {
      "<img src=file:///etc/passwd>",
      "<a href=\"http://evil.example/\">click</a>",
      "<b>bold</b> &amp; <i>x</i>",
      "<img src=\"[smile]\">",
  };
  for (const char* text : hostile) {
    VQEmoji view;
    view.setPaneWidth(600);
    view.setStringValue(QString::fromUtf8(text));
    const QString shown = textWithoutFaces(*view.document());
    if (QByteArray(text).contains("[smile]"))
      EXPECT_EQ(shown, "<img src=\"\">") << "only the face tag becomes a picture";
    else
      EXPECT_EQ(shown, QString::fromUtf8(text));
    // Typed quotes are escaped in the exported HTML, so this string with its bare quote can come
    // only from a real link.
    EXPECT_FALSE(view.document()->toHtml().contains("href=\"http://evil")) << "no link was made";
  }
}

TEST_F(EmojiView, WrapsAtTheLimitOfThePaneWidthAndIsNoWiderThanItsContent) {
  // The limit is the pane width less 214, but 300 for the narrow panes: 534 gives 320 and 600
  // gives 386, while 533 would give 319 and falls back to 300.
  const std::pair<double, int> limits[] = {{0, 300}, {500, 300}, {533, 300}, {534, 320}, {600, 386}, {2000, 1786}};
  for (const auto& [pane, limit] : limits) EXPECT_EQ(VQEmoji::widthLimit(pane), limit) << pane;

  const QString longText = QStringLiteral("word ").repeated(200);
  for (const auto& [pane, limit] : limits) {
    const QSizeF size = VQEmoji::fittedSize(longText, font15(), pane);
    // The fitted width includes 5 points beyond the text, as the lone face below shows.
    EXPECT_LE(size.width(), limit + 5) << pane;
    // Lines break between words, so a full line ends a little short of the limit; 60 leaves room
    // for that.
    EXPECT_GT(size.width(), limit - 60) << pane;
  }
  const QSizeF shortSize = VQEmoji::fittedSize(QStringLiteral("hi"), font15(), 600);
  EXPECT_LT(shortSize.width(), 40);
  const QSizeF one = VQEmoji::fittedSize(QStringLiteral("[smile]"), font15(), 600);
  EXPECT_EQ(one.width(), VQEmoji::kFaceWidth + 5) << "a lone face is as wide as the face";
  EXPECT_GE(one.height(), VQEmoji::kFaceHeight);

  VQEmoji view;
  view.setFont(font15());
  view.setPaneWidth(600);
  // Moved before the text is set, to show that the resize keeps the position.
  view.move(7, 9);
  view.setStringValue(longText);
  EXPECT_EQ(view.pos(), QPoint(7, 9));
  EXPECT_EQ(view.size(), VQEmoji::fittedSize(longText, font15(), 600).toSize())
      << "the widget and the height computation agree";
  view.setStringValue(QString());
  EXPECT_EQ(view.height(), 0);
}

// A body of hundreds of thousands of characters without a break, or of stacked marks, is laid out
// only as far as a bubble shows it; its every line fits the wrapping width.
TEST_F(EmojiView, HugeBodiesLayOutABoundedPrefixThatWrapsInsideUnbrokenRuns) {
  // No place to break at all, one letter under a pile of combining marks, and characters that may
  // break anywhere.
  const QString unbroken(200000, QLatin1Char('x'));
  const QString marks = QStringLiteral("a") + QString(200000, QChar(0x0301));
  const QString cjk = QString(100000, QChar(0x4E2D));
  for (const QString& body : {unbroken, marks, cjk}) {
    VQEmoji view;
    view.setFont(font15());
    view.setPaneWidth(600);
    view.setStringValue(body);
    EXPECT_EQ(view.stringValue(), body) << "the view keeps the whole text";
    const QString shown = textWithoutFaces(*view.document());
    // The one extra character is the ellipsis that marks the cut.
    EXPECT_LE(shown.size(), VQMessageTexts::kLaidOutLength + 1);
    if (body != marks) EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "the cut is shown";
    // The last character is dropped first, as it may be the ellipsis, which is not part of the
    // body.
    EXPECT_TRUE(body.startsWith(shown.left(shown.size() - 1).left(100)));
    EXPECT_LE(view.accessibleName().size(), VQMessageTexts::kSummaryLength + 1);
    EXPECT_LE(view.width(), VQEmoji::widthLimit(600) + 5) << "lines wrap inside the run";
  }
  VQEmoji view;
  view.setFont(font15());
  view.setPaneWidth(600);
  view.setStringValue(QString(600, QLatin1Char('y')));
  // The text holds no newline, so more than three line heights can come only from wrapping.
  EXPECT_GT(view.document()->documentLayout()->documentSize().height(), 3 * QFontMetrics(font15()).height())
      << "an unbroken run of 600 wraps onto several lines";
}
