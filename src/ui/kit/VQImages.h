#pragma once
// The pictures shipped with the client, by name ("msg", "friend_press", "avatar_normal",
// "groupImage", "im_10000", ...). They are drawn as SVG, so every size is sharp.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace VQImages {
// True when the client ships a picture of that name.
bool exists(const QString& name);
// The picture drawn at size (its own size when size is empty); a null image for an unknown name.
QImage named(const QString& name, const QSize& size = QSize());
QPixmap pixmap(const QString& name, const QSize& size, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& name);
}  // namespace VQImages
