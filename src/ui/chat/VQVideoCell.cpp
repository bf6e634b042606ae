/*
 * Shows a video message as a still picture with a play button over it. Filling puts up the
 * placeholder, then asks for the first frame, which arrives through a callback and is dropped if
 * the row has moved on. Playing is left to whoever receives the notification posted by the button.
 */
#include "VQVideoCell.h"

#include <QPointer>

#include "VQChatBubble.h"
#include "VQChatReadNotice.h"
#include "VQFileInfo.h"
#include "VQFileServer.h"
#include "VQImageCell.h"
#include "VQImageView.h"
#include "VQImages.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

VQVideoCell::VQVideoCell(QWidget* parent) : VQMediaCell(parent) {
  creatUI();
  contentImage()->setAutoFillBackground(true);
  QPalette pal = contentImage()->palette();
  pal.setColor(QPalette::Window, Qt::black);
  contentImage()->setPalette(pal);
  playBtn_ = new QPushButton(bubbleBg());
  playBtn_->setObjectName(QStringLiteral("playBtn"));
  playBtn_->setFlat(true);
  playBtn_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  playBtn_->setIcon(VQImages::icon(QStringLiteral("play")));
  playBtn_->setIconSize(QSize(50, 50));
  playBtn_->setAccessibleName(QStringLiteral("play"));
  playBtn_->setToolTip(playBtn_->accessibleName());
  connect(playBtn_, &QPushButton::clicked, this, &VQVideoCell::playBtnAction);
}

void VQVideoCell::setCellData() {
  VQMediaCell::setCellData();
  creatBubbleBg();
  contentImage()->setImage(VQImageCell::placeholder());
  // Taken before the early return below, so that a message without a usable video also cuts off
  // the frame asked for by the one before it.
  const quint64 load = nextLoad();
  const VQMessageObject& m = *msg();
  // A received video's first frame comes from the file server only.
  const QString video = isWebAddress(m.content()) ? VQFileServer::fileAddress(m.content()).toString(QUrl::FullyEncoded)
                                                  : ownAttachmentPath(m);
  if (video.isEmpty()) return;
  QPointer<VQVideoCell> self(this);
  VQFileInfo::getFirstImageFromVideo(video, this, [self, load](const QImage& frame) {
    // A null frame leaves the placeholder in place.
    if (!self || !self->isCurrentLoad(load) || frame.isNull()) return;
    self->contentImage()->setImage(frame);
  });
}

void VQVideoCell::layoutCell() {
  VQMediaCell::layoutCell();
  if (playBtn_) {
    const QRect r = bubbleBg()->rect();
    // QRect::center() rounds down for even sizes, hence the 1: a bubble of 160 x 220 has its
    // centre at 79, 109, which puts the button at 55, 85 with equal margins on opposite sides.
    playBtn_->setGeometry(r.center().x() - 25 + 1, r.center().y() - 25 + 1, 50, 50);
    // Keeps the button above the picture, its sibling in the bubble, which fills the same rect.
    playBtn_->raise();
  }
}

void VQVideoCell::playBtnAction() {
  // Both calls below need a message, so a click on a row that has none does nothing.
  if (!msg()) return;
  VQChatReadNotice::sendOnce(msg());
  VQNotificationCenter::defaultCenter().post(VQNote::kCellVideoNotifaction, msg());
}
