#pragma once
// The read-only text of a text row: plain runs and face tags, each known tag drawn as the face's
// picture, 23 x 23 on the baseline, in line with the text. Received text is never markup: runs go
// into the document as plain characters, so "<img src=...>" or "<a href>" shows as typed.
//
// The field sizes itself to its content, wrapping at a limit that follows the width of the pane
// it is shown in (the transcript's width): 300 while that width minus 134 is below 400, else that
// width minus 214. fittedSize() gives the same size without a widget, for row heights.

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

class VQFaceList;

class VQEmoji : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFaceWidth = 23;
  static constexpr int kFaceHeight = 23;

  explicit VQEmoji(QWidget* parent = nullptr);

  // The tokeniser: appends the runs of text to runs. A run is plain text, a tag candidate
  // ("[" ... the first "]" after it) or a lone "@" (only in a rest with a "[" but no "]"). A text
  // that ends at a cut ends with an empty run; a null text gives no run. A loop over the text,
  // linear in its length whatever it holds.
  static void getImageRange(const QString& text, QStringList& runs);
  // The wrapping width for a pane of that width.
  static int widthLimit(double paneWidth);
  // Fills doc with the runs of text in font: known tags as face pictures, the rest as plain text.
  static void fillDocument(QTextDocument& doc, const QString& text, const QFont& font, const VQFaceList& faces);
  // The size the field takes for text in font inside a pane of that width: the widest line plus 5,
  // and the height of the wrapped text.
  static QSizeF fittedSize(const QString& text, const QFont& font, double paneWidth);

  // The pane width the field wraps against; set before the text.
  void setPaneWidth(double width) { paneWidth_ = width; }
  double paneWidth() const { return paneWidth_; }
  // Replaces the content, then sets the frame to the fitted size at its current origin.
  void setStringValue(const QString& text);
  const QString& stringValue() const { return text_; }
  const QStringList& runs() const { return data_; }
  const QTextDocument* document() const { return &doc_; }
  int faceWidth() const { return kFaceWidth; }
  int faceHeight() const { return kFaceHeight; }
  int maxWidth() const { return 500; }  // kept for the record; the fitting follows the pane

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTextDocument doc_;
  QStringList data_;
  QString text_;
  double paneWidth_ = 0;
};
