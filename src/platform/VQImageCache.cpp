/*
 * Hands out the installed cache or an inert fallback, and puts images into views by asking their
 * meta-object what they offer. The first match in applyImage() ends the search.
 */
#include "VQImageCache.h"

#include <QIcon>
#include <QMetaObject>
#include <QMetaProperty>
#include <QPixmap>
#include <QVariant>

namespace {
// Until the screen kit installs the real cache: placeholders only, every load fails.
class InertImageCache : public VQImageCache {
 public:
  void setImageWithURL(QObject* view, const QUrl&, const QImage& placeholder) override {
    if (view && !placeholder.isNull()) applyImage(view, placeholder);
  }
  void loadImage(const QUrl&, QObject*, Done done, bool, const QSize&) override {
    if (done) done(QImage(), false);
  }
  void removeImage(const QUrl&) override {}
};
InertImageCache inert;
VQImageCache* installed = nullptr;
}  // namespace

VQImageCache& VQImageCache::current() { return installed ? *installed : inert; }
void VQImageCache::setCurrent(VQImageCache* cache) { installed = cache; }

void VQImageCache::applyImage(QObject* view, const QImage& image) {
  if (!view) return;
  const QMetaObject* meta = view->metaObject();
  // The signature must be in normalized form, without const or &, or the lookup finds nothing.
  if (meta->indexOfSlot("setPixmap(QPixmap)") >= 0) {
    QMetaObject::invokeMethod(view, "setPixmap", Qt::DirectConnection, Q_ARG(QPixmap, QPixmap::fromImage(image)));
    return;
  }
  const int icon = meta->indexOfProperty("icon");
  // The type is checked as well, since a property of this name may hold something else, such as
  // text; such a view falls through to "image".
  if (icon >= 0 && meta->property(icon).userType() == QMetaType::QIcon) {
    view->setProperty("icon", QIcon(QPixmap::fromImage(image)));
    return;
  }
  // Where the view declares no such property this makes a dynamic one, which repaints nothing by
  // itself, hence the update() that follows.
  view->setProperty("image", image);
  if (meta->indexOfSlot("update()") >= 0) QMetaObject::invokeMethod(view, "update", Qt::DirectConnection);
}
