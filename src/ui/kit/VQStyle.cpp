/*
 * Makes the kit's common widgets and writes their style sheets from the shared colours. The larger
 * makers build on the smaller ones: centredPanel() uses backdrop() and panel(), placeholder() uses
 * label(), and both button makers start from flatButton(). Several sheets select their widget by
 * object name, so the name has to be set before the sheet is written and kept afterwards. Elided
 * labels carry a helper object as a child, which reacts to resizing.
 */
#include "VQStyle.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "VQButton.h"
#include "VQEscapeClose.h"
#include "VQOverlayHost.h"
#include "VQPlainText.h"

namespace VQStyle {

// An integer alpha in a Qt style sheet runs from 0 to 255, so kBackdrop becomes "rgba(0,0,0,128)".
QString css(const QColor& c) {
  if (c.alpha() == 255) return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QFont font(int pixelSize, bool bold) {
  QFont f;
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

QLabel* label(QWidget* parent, const QString& objectName, int pixelSize, const QColor& color, const QString& text) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);  // names and texts come from other users
  // Starts from the label's own font, so only the size changes and the family stays.
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  label->setFont(f);
  if (color.isValid()) label->setStyleSheet(QStringLiteral("color:%1;").arg(css(color)));
  if (!text.isNull()) label->setText(text);
  return label;
}

namespace {
// Keeps a label's text elided to its width.
class Elider : public QObject {
 public:
  // A child of the label, so it is deleted with it. The class has no Q_OBJECT, so findChild()
  // cannot tell it from another QObject by type; the object name does that and must stay unique
  // among the label's direct children.
  explicit Elider(QLabel* label) : QObject(label), label_(label) {
    setObjectName(QStringLiteral("VQElider"));
    label->installEventFilter(this);
  }
  void setText(const QString& text) {
    text_ = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    apply();
  }
  // Returning false lets the label go on to handle the event itself.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) apply();
    return false;
  }

 private:
  void apply() {
    // Cuts from the stored full text, not from what the label shows, so a label that grows again
    // gets its lost words back.
    const QString shown = label_->fontMetrics().elidedText(text_, Qt::ElideRight, qMax(0, label_->width()));
    label_->setText(shown);
    VQPlainText::setToolTip(label_, shown == text_ ? QString() : text_);
  }
  QLabel* label_;
  QString text_;
};
}  // namespace

void setElidedText(QLabel* label, const QString& text) {
  auto* elider = label->findChild<Elider*>(QStringLiteral("VQElider"), Qt::FindDirectChildrenOnly);
  // Only the first call for a label makes the helper and changes the size policy; later calls just
  // replace the text.
  if (!elider) {
    elider = new Elider(label);
    // A label of a fixed width keeps it; one in a layout stops asking for its whole text.
    if (label->minimumWidth() != label->maximumWidth()) {
      label->setMinimumWidth(0);
      label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    }
  }
  elider->setText(text);
}

// Measured once: a 40 pixel title with padding 12 gives a minimum of 64. Call it again after the
// title or font changes.
void fitToText(QAbstractButton* button, int padding) {
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 2 * padding);
}

QWidget* panel(QWidget* parent, const QString& objectName) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(objectName);
  // A plain QWidget does not paint a style sheet background without this attribute. The #name
  // selector keeps the white fill off children with other names.
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet(QStringLiteral("#%1{background:#FFFFFF;border-radius:3px;}").arg(objectName));
  return panel;
}

void backdrop(QWidget* overlay) {
  overlay->setAttribute(Qt::WA_StyledBackground);
  overlay->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(overlay->objectName(), css(kBackdrop)));
}

// The overlay must already have its object name, which backdrop() writes into the selector, and
// must not have a layout yet, since a widget takes only one.
QWidget* centredPanel(QWidget* overlay, QSize size) {
  backdrop(overlay);
  auto* outer = new QGridLayout(overlay);
  QWidget* p = panel(overlay, QStringLiteral("contentView"));
  p->setFixedSize(size);
  outer->addWidget(p, 0, 0, Qt::AlignCenter);
  // Esc does what the panel's close (or cancel) button does.
  VQEscapeClose::installByName(overlay, {QStringLiteral("closeBtn"), QStringLiteral("cancelBtn")});
  return p;
}

QWidget* placeholder(QWidget* pane, const QString& hint) {
  auto* empty = new QWidget(pane);
  empty->setObjectName(QStringLiteral("emptyView"));
  empty->setAttribute(Qt::WA_StyledBackground);
  empty->setStyleSheet(QStringLiteral("#emptyView{background:#FFFFFF;}"));
  auto* centre = new QGridLayout(empty);
  QLabel* text = label(empty, QStringLiteral("hintLabel"), 14, kHintGrey, hint);
  text->setAlignment(Qt::AlignCenter);
  centre->addWidget(text, 0, 0, Qt::AlignCenter);
  VQOverlayHost::cover(pane, empty);
  return empty;
}

namespace {
QPushButton* flatButton(QWidget* parent, const QString& objectName) {
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}
}  // namespace

QPushButton* textButton(QWidget* parent, const QString& objectName, const QString& title) {
  QPushButton* button = flatButton(parent, objectName);
  button->setText(title);
  return button;
}

QPushButton* iconButton(QWidget* parent, const QString& objectName, const QIcon& icon, const QString& toolTip,
                        QSize iconSize) {
  QPushButton* button = flatButton(parent, objectName);
  button->setIcon(icon);
  button->setIconSize(iconSize);
  button->setToolTip(toolTip);
  // Comes after setToolTip(), because the tooltip is where the name is taken from.
  nameButton(button);
  return button;
}

void actionButton(QWidget* button, int radius) {
  // Replaces whatever sheet the button had. The disabled rule changes only the background; border,
  // radius and padding still come from the first rule.
  button->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:none;border-radius:%2px;padding:0px;}"
                                       "QPushButton:disabled{background:%3;}")
                            .arg(css(kBrandBlue))
                            .arg(radius)
                            .arg(css(kBrandBlueDisabled)));
  if (auto* b = qobject_cast<VQButton*>(button)) b->setTextColor(Qt::white);
  button->setCursor(Qt::PointingHandCursor);
}

// The tooltip is copied at this moment, so changing it later does not rename the button. A name
// set earlier is kept.
void nameButton(QAbstractButton* button) {
  if (button->accessibleName().isEmpty() && button->text().isEmpty()) button->setAccessibleName(button->toolTip());
}

}  // namespace VQStyle
