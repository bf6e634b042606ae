/*
 * Looks up the media pictures by name and dresses the viewers' buttons with them. Both lookups
 * register the compiled resources first and then ask VQImages. Each button carries its picture's
 * name as a property, written and read back here.
 */
#include "VQMediaImages.h"

#include <QPushButton>
#include <QVariant>

#include "VQImages.h"

// Resources compiled into a static library are registered only when something refers to them.
static void registerMediaImages() { Q_INIT_RESOURCE(VQMediaImages); }

namespace {
// The static's initialiser runs once, at the first lookup. The function it calls stands outside
// the namespace because Q_INIT_RESOURCE cannot be used inside one.
void ensureRegistered() {
  static const bool registered = (registerMediaImages(), true);
  Q_UNUSED(registered);
}
}  // namespace

QImage VQMediaImages::named(const QString& name, const QSize& size) {
  ensureRegistered();
  return VQImages::named(name, size);
}

QPixmap VQMediaImages::pixmap(const QString& name, const QSize& size) {
  ensureRegistered();
  return VQImages::pixmap(name, size);
}

namespace {
// In pixels: (36 - 28) / 2 leaves 4 on each side of the picture.
constexpr int kButtonSide = 36;
constexpr int kIconSide = 28;
const char* kImageProperty = "imageName";
}  // namespace

QPushButton* VQMediaImages::toolButton(QWidget* parent, const QString& objectName, const QString& tip,
                                       const QString& image) {
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setFlat(true);
  // Keys belong to the viewer's window, never to a button.
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(kButtonSide, kButtonSide);
  button->setIconSize(QSize(kIconSide, kIconSide));
  setButtonImage(button, image);
  return button;
}

void VQMediaImages::setButtonImage(QPushButton* button, const QString& image) {
  // A QIcon does not keep the picture's name, so buttonImage reads it from this property; setting
  // an icon directly would leave the two apart.
  button->setProperty(kImageProperty, image);
  button->setIcon(QIcon(pixmap(image, QSize(kIconSide, kIconSide))));
}

QString VQMediaImages::buttonImage(const QPushButton* button) {
  return button ? button->property(kImageProperty).toString() : QString();
}

// In a list of one item both flags are true and both buttons are disabled.
void VQMediaImages::setPageButtons(QPushButton* back, QPushButton* next, bool atFirst, bool atLast) {
  back->setEnabled(!atFirst);
  next->setEnabled(!atLast);
  setButtonImage(back, atFirst ? QStringLiteral("Preview_Back_Disable") : QStringLiteral("Preview_Back"));
  setButtonImage(next, atLast ? QStringLiteral("Preview_Next_Disable") : QStringLiteral("Preview_Next"));
}
