#include "VQImageCache.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>
#include <QVariant>

namespace {
// Until the screen kit installs the real cache: placeholders only, every load fails.
class InertImageCache : public VQImageCache {
 public:
  void setImageWithURL(QWidget* view, const QUrl&, const QImage& placeholder) override {
    if (view && !placeholder.isNull()) applyImage(view, placeholder);
  }
  void loadImage(const QUrl&, QObject*, Done done, bool) override {
    if (done) done(QImage(), false);
  }
  void removeImage(const QUrl&) override {}
};
InertImageCache inert;
VQImageCache* installed = nullptr;
}  // namespace

VQImageCache& VQImageCache::current() { return installed ? *installed : inert; }
void VQImageCache::setCurrent(VQImageCache* cache) { installed = cache; }

void VQImageCache::applyImage(QWidget* view, const QImage& image) {
  if (!view) return;
  if (auto* label = qobject_cast<QLabel*>(view)) {
    label->setPixmap(QPixmap::fromImage(image));
  } else if (auto* button = qobject_cast<QAbstractButton*>(view)) {
    button->setIcon(QIcon(QPixmap::fromImage(image)));
  } else {
    view->setProperty("image", image);
    view->update();
  }
}
