#pragma once
// One image of the second viewer's list; only previewItemURL is read.

#include <QString>
#include <QUrl>

struct ZRIKImagePreviewItem {
  QString imgMsgId;
  QUrl previewItemURL;
  QString previewItemTitle;
};
