#include "WNChatInputView.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>

#include "VQConstant.h"
#include "VQImages.h"
#include "VQStyle.h"

namespace {
// The composer text: a pasted picture goes to the area's delegate instead of into the text.
class ComposerText : public QTextEdit {
 public:
  ComposerText(WNChatInputView* area) : QTextEdit(area), area_(area) {}

 protected:
  static bool isPicture(const QMimeData* source) { return source && source->hasImage() && !source->hasUrls(); }
  bool canInsertFromMimeData(const QMimeData* source) const override {
    return isPicture(source) || QTextEdit::canInsertFromMimeData(source);
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (!isPicture(source)) {
      QTextEdit::insertFromMimeData(source);
      return;
    }
    if (area_->delegate()) area_->delegate()->receivedImage(qvariant_cast<QImage>(source->imageData()));
  }

 private:
  WNChatInputView* area_;
};

constexpr int kToolBar = 34;
constexpr int kMargin = 8;  // from the area's edges
constexpr int kGap = 4;     // between two buttons
}  // namespace

WNChatInputView::WNChatInputView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bottomView"));
  // Icons with their names as tooltips: a row of words does not fit a narrow pane in every language.
  faceBtn_ = tool(QStringLiteral("faceBtn"), QStringLiteral("chat_face"), VQConstant::L(QStringLiteral("emojiVC_Emoji")));
  fileBtn_ = tool(QStringLiteral("fileBtn"), QStringLiteral("chat_file"), VQConstant::L(QStringLiteral("VQ_File")));
  cardBtn_ = tool(QStringLiteral("cardBtn"), QStringLiteral("chat_card"), VQConstant::L(QStringLiteral("VQ_Card")));
  voiceBtn_ = tool(QStringLiteral("voiceBtn"), QStringLiteral("chat_voice"), VQConstant::L(QStringLiteral("VQ_Voice")));
  captureBtn_ = tool(QStringLiteral("captureBtn"), QStringLiteral("chat_capture"), QStringLiteral("截图"));
  audioBtn_ = tool(QStringLiteral("audioBtn"), QStringLiteral("dianhua"), VQConstant::L(QStringLiteral("VQSip_Audiocall")));
  videoBtn_ = tool(QStringLiteral("videoBtn"), QStringLiteral("luxiang"), VQConstant::L(QStringLiteral("VQSip_Videocall")));
  sendBtn_ = VQStyle::textButton(this, QStringLiteral("sendBtn"), QStringLiteral("发送"));
  sendBtn_->setFocusPolicy(Qt::NoFocus);
  setAcceptDrops(true);
  textView_ = new ComposerText(this);
  textView_->setAcceptRichText(false);
  // Drops land on the area, not as text in the composer.
  textView_->setAcceptDrops(false);
  textView_->setObjectName(QStringLiteral("textView"));
  textView_->setFrameShape(QFrame::NoFrame);
  QFont f = textView_->font();
  f.setPixelSize(13);
  textView_->setFont(f);
  textView_->setAccessibleName(QStringLiteral("输入消息"));
}

QPushButton* WNChatInputView::tool(const QString& name, const QString& image, const QString& text) {
  const QSize icon(kIconSize, kIconSize);
  // Drawn at twice the size, sharp on a double-density screen too.
  QPushButton* b = VQStyle::iconButton(this, name, QIcon(QPixmap::fromImage(VQImages::named(image, icon * 2))), text, icon);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

void WNChatInputView::resizeEvent(QResizeEvent*) {
  const QList<QPushButton*> left{faceBtn_, fileBtn_, cardBtn_, voiceBtn_, captureBtn_};
  const QList<QPushButton*> rightGroup{videoBtn_, audioBtn_};
  // Where the pane is too narrow even for the icons, all buttons give up width alike: one laid
  // over another would take the clicks meant for the one below it.
  const int count = int(left.size() + rightGroup.size());
  const int room = qMax(0, width() - 2 * kMargin - kGap * count);
  const int w = qMin(kButtonWidth, room / count);
  const int top = (kToolBar - kButtonHeight) / 2;
  int x = kMargin;
  for (QPushButton* b : left) {
    b->setGeometry(x, top, w, kButtonHeight);
    x += w + kGap;
  }
  int right = width() - kMargin;
  for (QPushButton* b : rightGroup) {
    right -= w;
    b->setGeometry(right, top, w, kButtonHeight);
    right -= kGap;
  }
  const int sendW = qMax(70, sendBtn_->sizeHint().width());
  sendBtn_->setGeometry(width() - kMargin - sendW, height() - kMargin - 28, sendW, 28);
  textView_->setGeometry(kMargin, kToolBar, width() - 2 * kMargin, height() - kToolBar - kMargin - 28 - 4);
}

QList<QUrl> WNChatInputView::localFiles(const QList<QUrl>& urls) {
  QList<QUrl> out;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (info.isFile()) out << url;
  }
  return out;
}

void WNChatInputView::dragEnterEvent(QDragEnterEvent* event) {
  if (delegate_) delegate_->dragInInputView();
  if (event->mimeData()->hasUrls() && !localFiles(event->mimeData()->urls()).isEmpty()) {
    event->setDropAction((event->possibleActions() & Qt::LinkAction) ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void WNChatInputView::dragLeaveEvent(QDragLeaveEvent* event) {
  if (delegate_) delegate_->dragOutInputView();
  event->accept();
}

void WNChatInputView::dropEvent(QDropEvent* event) {
  const QList<QUrl> files = localFiles(event->mimeData()->urls());
  if (!delegate_ || files.isEmpty()) {
    if (delegate_) delegate_->dragOutInputView();
    event->ignore();
    return;
  }
  if (files.size() > 1)
    delegate_->receivedFileUrlList(files);
  else
    delegate_->receivedFileUrl(files.first());
  event->acceptProposedAction();
}
