#include "VQEmoji.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextOption>
#include <QUrl>

#include <cfloat>
#include <cmath>

#include "VQFaceList.h"
#include "VQMessageTexts.h"

namespace {
// The first position of ch at or after from, remembered so that a scan over the whole text looks
// at every character at most once per searched character.
class NextOf {
 public:
  NextOf(const QString& text, QChar ch) : text_(text), ch_(ch) {}
  int from(int pos) {
    if (known_ != -2 && (known_ == -1 || known_ >= pos)) return known_;
    known_ = text_.indexOf(ch_, pos);
    return known_;
  }

 private:
  const QString& text_;
  QChar ch_;
  int known_ = -2;  // -2: not searched yet; -1: none at or after the last search start
};

// Qt's line breaking looks for a word boundary over the whole rest of an unbroken run before it
// breaks anywhere, which is quadratic in the run's length: an invisible break opportunity after
// every kRunBreak characters without a space keeps a line's search short. Never inside a
// surrogate pair or before a mark, so no character is split from what it carries.
constexpr int kRunBreak = 32;
QString withBreaks(const QString& run) {
  QString out;
  int since = 0;
  for (int i = 0; i < run.size(); ++i) {
    const QChar c = run.at(i);
    if (since >= kRunBreak && !c.isLowSurrogate() && !c.isMark() && !c.isSpace()) {
      out += QChar(0x200B);
      since = 0;
    }
    out += c;
    since = c.isSpace() ? 0 : since + 1;
  }
  return out;
}

QString faceUrl(int index) { return QStringLiteral("face:%1").arg(index); }

void prepare(QTextDocument& doc, const QFont& font) {
  doc.setDocumentMargin(0);
  doc.setDefaultFont(font);
  QTextOption option = doc.defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc.setDefaultTextOption(option);
}
}  // namespace

VQEmoji::VQEmoji(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  prepare(doc_, font());
}

void VQEmoji::getImageRange(const QString& text, QStringList& runs) {
  if (text.isNull()) return;
  NextOf left(text, QLatin1Char('[')), right(text, QLatin1Char(']')), at(text, QLatin1Char('@'));
  int pos = 0;
  for (;;) {
    const int l = left.from(pos), r = right.from(pos), a = at.from(pos);
    if (l >= 0 && r > l) {
      if (l > pos) runs << text.mid(pos, l - pos);
      runs << text.mid(l, r - l + 1);
      pos = r + 1;
    } else if (l >= 0 && r < 0 && a >= 0) {
      if (a > pos) runs << text.mid(pos, a - pos);
      runs << QStringLiteral("@");
      pos = a + 1;
    } else {
      runs << text.mid(pos);
      return;
    }
  }
}

int VQEmoji::widthLimit(double paneWidth) {
  const double w = paneWidth - 134;
  return w < 400 ? 300 : int(w - 80);
}

void VQEmoji::fillDocument(QTextDocument& doc, const QString& text, const QFont& font, const VQFaceList& faces) {
  doc.clear();
  prepare(doc, font);
  QStringList runs;
  getImageRange(VQMessageTexts::bounded(text, VQMessageTexts::kLaidOutLength), runs);
  QTextCursor cursor(&doc);
  QTextCharFormat plain;
  plain.setFont(font);
  // Plain runs between two faces go in as one piece: the document grows by one fragment per face,
  // not per bracket or "@".
  QString pending;
  cursor.beginEditBlock();
  auto flush = [&] {
    if (pending.isEmpty()) return;
    cursor.insertText(withBreaks(pending), plain);
    pending.clear();
  };
  for (const QString& run : runs) {
    const int face = run.startsWith(QLatin1Char('[')) && run.endsWith(QLatin1Char(']')) ? faces.indexOfTag(run) : -1;
    if (face >= 0) {
      const QString url = faceUrl(face);
      if (!doc.resource(QTextDocument::ImageResource, QUrl(url)).isValid()) {
        const QImage picture = faces.imageAt(face);
        // A face whose picture is not shipped still takes its place, as an empty square.
        doc.addResource(QTextDocument::ImageResource, QUrl(url),
                        picture.isNull() ? QImage(1, 1, QImage::Format_ARGB32_Premultiplied) : picture);
      }
      flush();
      QTextImageFormat image;
      image.setName(url);
      image.setWidth(kFaceWidth);
      image.setHeight(kFaceHeight);
      cursor.insertImage(image);
    } else {
      pending += run;
    }
  }
  flush();
  cursor.endEditBlock();
}

QSizeF VQEmoji::fittedSize(const QString& text, const QFont& font, double paneWidth) {
  QTextDocument doc;
  fillDocument(doc, text, font, VQFaceList::shared());
  doc.setTextWidth(widthLimit(paneWidth));
  if (doc.isEmpty()) return QSizeF(5, 0);
  return QSizeF(std::ceil(doc.idealWidth()) + 5, std::ceil(doc.size().height()));
}

void VQEmoji::setStringValue(const QString& text) {
  text_ = text;
  data_.clear();
  getImageRange(text, data_);
  fillDocument(doc_, text, font(), VQFaceList::shared());
  doc_.setTextWidth(widthLimit(paneWidth_));
  const QSizeF size = doc_.isEmpty() ? QSizeF(5, 0)
                                     : QSizeF(std::ceil(doc_.idealWidth()) + 5, std::ceil(doc_.size().height()));
  setGeometry(QRect(pos(), size.toSize()));
  setAccessibleName(VQMessageTexts::bounded(text, VQMessageTexts::kSummaryLength));
  update();
}

void VQEmoji::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
  doc_.documentLayout()->draw(&p, ctx);
}
