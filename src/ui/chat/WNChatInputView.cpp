#include "WNChatInputView.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>

#include "VQConstant.h"

namespace {
constexpr int kToolBar = 34;
}

WNChatInputView::WNChatInputView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bottomView"));
  faceBtn_ = tool(QStringLiteral("faceBtn"), VQConstant::L(QStringLiteral("emojiVC_Emoji")));
  fileBtn_ = tool(QStringLiteral("fileBtn"), VQConstant::L(QStringLiteral("VQ_File")));
  cardBtn_ = tool(QStringLiteral("cardBtn"), VQConstant::L(QStringLiteral("VQ_Card")));
  voiceBtn_ = tool(QStringLiteral("voiceBtn"), VQConstant::L(QStringLiteral("VQ_Voice")));
  captureBtn_ = tool(QStringLiteral("captureBtn"), QStringLiteral("截图"));
  audioBtn_ = tool(QStringLiteral("audioBtn"), VQConstant::L(QStringLiteral("VQSip_Audiocall")));
  videoBtn_ = tool(QStringLiteral("videoBtn"), VQConstant::L(QStringLiteral("VQSip_Videocall")));
  sendBtn_ = tool(QStringLiteral("sendBtn"), QStringLiteral("发送"));
  setAcceptDrops(true);
  textView_ = new QTextEdit(this);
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

QPushButton* WNChatInputView::tool(const QString& name, const QString& text) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(name);
  b->setFlat(true);
  b->setAccessibleName(text);
  b->setToolTip(text);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

void WNChatInputView::resizeEvent(QResizeEvent*) {
  const QList<QPushButton*> left{faceBtn_, fileBtn_, cardBtn_, voiceBtn_, captureBtn_};
  const QList<QPushButton*> rightGroup{videoBtn_, audioBtn_};
  // Where the pane is too narrow for every label, all buttons give up width alike: one laid over
  // another would take the clicks meant for the one below it.
  constexpr int kGap = 4;
  int natural = 0;
  for (QPushButton* b : left + rightGroup) natural += b->sizeHint().width();
  const int gaps = kGap * (left.size() + rightGroup.size());
  const int room = qMax(0, width() - 16 - gaps);
  const auto widthOf = [&](QPushButton* b) {
    const int w = b->sizeHint().width();
    return natural <= room ? w : int(qint64(w) * room / natural);
  };
  int x = 8;
  for (QPushButton* b : left) {
    const int w = widthOf(b);
    b->setGeometry(x, 4, w, kToolBar - 8);
    x += w + kGap;
  }
  int right = width() - 8;
  for (QPushButton* b : rightGroup) {
    const int w = widthOf(b);
    right -= w;
    b->setGeometry(right, 4, w, kToolBar - 8);
    right -= 4;
  }
  const int sendW = qMax(70, sendBtn_->sizeHint().width());
  sendBtn_->setGeometry(width() - 8 - sendW, height() - 8 - 28, sendW, 28);
  textView_->setGeometry(8, kToolBar, width() - 16, height() - kToolBar - 8 - 28 - 4);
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
