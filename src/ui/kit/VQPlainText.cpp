/*
 * Escapes only what Qt would take for markup, so a text like "a < b" still reads as typed.
 */
#include "VQPlainText.h"

#include <QTextDocument>
#include <QWidget>

namespace VQPlainText {

QString toolTip(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void setToolTip(QWidget* widget, const QString& text) { widget->setToolTip(toolTip(text)); }

}  // namespace VQPlainText
