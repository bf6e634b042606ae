// The one view of VQMyTools: it lives with the screen kit because the model makes no widgets.

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "VQMyTools.h"

QWidget* VQMyTools::bottomLineWithFrame(const QRect& frame) {
  auto* line = new QWidget;
  line->setGeometry(frame);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgbF(0.9, 0.9, 0.9, 1.0));
  line->setPalette(palette);
  return line;
}
