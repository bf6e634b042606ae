/*
 * Fills an attachment bubble with the file picture and the file's name, and on a click posts the
 * message as a notification.
 */
#include "VQFileCell.h"

#include "VQImageView.h"
#include "VQImages.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

VQFileCell::VQFileCell(QWidget* parent) : VQAttachmentCell(QStringLiteral("VQ_File"), 15, 0, parent) {
  picture()->setObjectName(QStringLiteral("fileImage"));
  picture()->setImage(VQImages::named(QStringLiteral("im_file"), QSize(100, 100)));
  creatUI();
}

QString VQFileCell::shownName(const QString& fileName) {
  if (fileName.isEmpty()) return QString(QLatin1String(""));
  // Without a slash lastIndexOf gives -1 and the whole name is kept; "a/b.txt" gives "b.txt", and
  // a path ending in a slash gives an empty name.
  return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

void VQFileCell::setCellData() {
  VQAttachmentCell::setCellData();
  placeAttachmentBubble();
  setShownName(shownName(msg()->fileName()));
}

void VQFileCell::didTouch(VQImageView*) {
  VQNotificationCenter::defaultCenter().post(VQNote::kCellSystemFileNotifaction, msg());
}
