#include "VQButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

VQButton::VQButton(QWidget* parent) : QPushButton(parent) {}
VQButton::VQButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {}

void VQButton::setTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

void VQButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  if (textColor_.isValid()) {
    // Styles take the title colour from the option's palette, in every state of the button.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      option.palette.setColor(group, QPalette::ButtonText, textColor_);
  }
  p.drawControl(QStyle::CE_PushButton, option);
}
