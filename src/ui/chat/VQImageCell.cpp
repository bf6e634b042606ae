/*
 * Fills the picture bubble either at once from the user's own local file or later from a download,
 * with the placeholder standing in until then. Each fill takes a new load number, which the
 * download's callback checks before it touches the row.
 */
#include "VQImageCell.h"

#include <QPointer>
#include <QUrl>

#include "VQFileServer.h"
#include "VQImageCache.h"
#include "VQImageDecoder.h"
#include "VQImageView.h"
#include "VQImages.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

VQImageCell::VQImageCell(QWidget* parent) : VQMediaCell(parent) { creatUI(); }

QImage VQImageCell::placeholder() { return VQImages::named(QStringLiteral("Default_Gray"), QSize(kWidth, kHeight)); }

void VQImageCell::setCellData() {
  VQMediaCell::setCellData();
  creatBubbleBg();
  // Taken before the local branch too, so that an earlier message's download cannot overwrite a
  // local picture.
  const quint64 load = nextLoad();
  const VQMessageObject& m = *msg();
  const QString local = ownAttachmentPath(m);
  if (!local.isEmpty()) {
    // The target size is in device pixels: at a ratio of 2 it is 320 x 440.
    contentImage()->setImage(VQImageDecoder::decodeFile(local, QSize(kWidth, kHeight) * devicePixelRatioF()));
    return;
  }
  contentImage()->setImage(placeholder());
  // A received picture comes from the file server only; any other address keeps the placeholder.
  const QUrl address = VQFileServer::fileAddress(m.content());
  if (!address.isValid()) return;
  QPointer<VQImageCell> self(this);
  VQImageCache::current().loadImage(address, this, [self, load](const QImage& image, bool ok) {
    // By now the row may be gone or may show another message.
    if (!self || !self->isCurrentLoad(load)) return;
    if (ok && !image.isNull()) self->contentImage()->setImage(image);
    self->setBackgroundImage();
  }, false, QSize(kWidth, kHeight));
}

void VQImageCell::didTouch(VQImageView*) {
  VQNotificationCenter::defaultCenter().post(VQNote::kCellImageNotifaction, msg());
}
