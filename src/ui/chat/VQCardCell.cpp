/*
 * Shows a carded user on the attachment bubble: the avatar is requested by the card's objectId(),
 * the name comes from the message text, and a click posts the message.
 */
#include "VQCardCell.h"

#include "VQImageView.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQServer.h"

VQCardCell::VQCardCell(QWidget* parent) : VQAttachmentCell(QStringLiteral("VQ_BusinessCard"), 13, 2, parent) {
  picture()->setObjectName(QStringLiteral("headImageView"));
  creatUI();
}

void VQCardCell::setCellData() {
  VQAttachmentCell::setCellData();
  // Clears the avatar a reused row still shows.
  picture()->setImage(QImage());
  VQServer::current().getHeadImageSmall(msg()->objectId(), picture());
  setShownName(msg()->content().isEmpty() ? QString(QLatin1String("")) : msg()->content());
  placeAttachmentBubble();
}

void VQCardCell::didTouch(VQImageView*) {
  VQNotificationCenter::defaultCenter().post(VQNote::kCellShowCardNotifaction, msg());
}
