/*
 * Draws SVG resources into raster images on request, by picture name. Each name is resolved once
 * to a parsed renderer kept in a static cache; named() paints from that renderer, and pixmap() and
 * icon() build on named(). The cache has no lock, so calls belong on one thread.
 */
#include "VQImages.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <memory>

// Resources compiled into a static library are registered only when something refers to them.
static void registerImageResources() { Q_INIT_RESOURCE(images); }

namespace {
QString pathOf(const QString& name) { return QStringLiteral(":/images/%1.svg").arg(name); }

QSvgRenderer* rendererFor(const QString& name) {
  static bool registered = (registerImageResources(), true);
  Q_UNUSED(registered);
  static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
  // Names are plain words; nothing may reach outside the picture folder.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
  if (!plain.match(name).hasMatch()) return nullptr;
  auto it = renderers.find(name);
  if (it == renderers.end()) {
    std::shared_ptr<QSvgRenderer> r;
    if (QFile::exists(pathOf(name))) {
      r = std::make_shared<QSvgRenderer>(pathOf(name));
      if (!r->isValid()) r.reset();
    }
    // A missing or invalid picture is stored as null too, so asking again for a bad name costs a
    // hash lookup and no file access.
    it = renderers.insert(name, r);
  }
  return it->get();
}
}  // namespace

bool VQImages::exists(const QString& name) { return rendererFor(name) != nullptr; }

QImage VQImages::named(const QString& name, const QSize& size) {
  QSvgRenderer* r = rendererFor(name);
  if (!r) return QImage();
  const QSize s = size.isEmpty() ? r->defaultSize() : size;
  QImage image(s, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  r->render(&p);
  return image;
}

QPixmap VQImages::pixmap(const QString& name, const QSize& size, qreal devicePixelRatio) {
  // Drawn in device pixels and then tagged with the ratio: 20x20 at ratio 2.0 gives a 40x40 raster
  // that still lays out as 20x20.
  QPixmap pm = QPixmap::fromImage(named(name, size * devicePixelRatio));
  pm.setDevicePixelRatio(devicePixelRatio);
  return pm;
}

QIcon VQImages::icon(const QString& name) {
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(named(name, QSize(side, side))));
  return icon;
}
