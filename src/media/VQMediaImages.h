#pragma once
// The pictures of the media screens (speaker frames, viewer buttons, placeholders), drawn as SVG
// and looked up by name like the kit's own.

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QPushButton;
class QWidget;

namespace VQMediaImages {
QImage named(const QString& name, const QSize& size = QSize());
QPixmap pixmap(const QString& name, const QSize& size);

// The viewers' flat toolbar button showing a picture; the tip is its tooltip and accessible name.
QPushButton* toolButton(QWidget* parent, const QString& objectName, const QString& tip, const QString& image);
void setButtonImage(QPushButton* button, const QString& image);
QString buttonImage(const QPushButton* button);  // the picture name a button shows
// The page buttons at the ends of a list: disabled, with their "_Disable" pictures.
void setPageButtons(QPushButton* back, QPushButton* next, bool atFirst, bool atLast);
}  // namespace VQMediaImages
