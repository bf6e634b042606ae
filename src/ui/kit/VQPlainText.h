#pragma once
// Texts that peers and servers choose, shown as typed. A label takes Qt::PlainText; a tooltip has
// no such switch (Qt draws any tooltip that looks like markup as rich text), so one that looks
// like markup goes in escaped.

#include <QString>

class QWidget;

namespace VQPlainText {
// text as a tooltip that shows it as typed.
QString toolTip(const QString& text);
void setToolTip(QWidget* widget, const QString& text);
}  // namespace VQPlainText
