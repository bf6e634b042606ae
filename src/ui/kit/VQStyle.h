#pragma once
// The look of the screens in one place: the named colours, the fonts and the makers of the common
// widgets (labels, panels, centred overlays, placeholders, icon and text buttons).
//
// Every button made here has a name a screen reader can say: a text button is named by its
// visible title (Qt reads the title whenever it changes), an icon button by its tooltip. Labels
// show plain text: what they show often comes from other users.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QSize>
#include <QString>

class QAbstractButton;
class QLabel;
class QPushButton;
class QWidget;

namespace VQStyle {
// ---- colours ----
inline const QColor kBrandBlue{83, 154, 245};          // action buttons, links, focus
inline const QColor kBrandBlueDisabled{170, 196, 230};  // an action button that cannot act
inline const QColor kBorderGrey{0xC8, 0xCD, 0xD2};
inline const QColor kListBackground{249, 253, 255};     // the middle lists
inline const QColor kPaneBackground{0xF5, 0xF7, 0xFA};  // the right pane behind its screens
inline const QColor kDivider{0xE3, 0xE8, 0xEE};
inline const QColor kBackdrop{0, 0, 0, 128};            // behind an overlay's panel
// "rgb(r,g,b)" / "rgba(r,g,b,a)" for style sheets.
QString css(const QColor& color);

// ---- fonts ----
QFont font(int pixelSize, bool bold = false);

// ---- makers ----
// A plain-text label in the given size and colour (an invalid colour: the palette's).
QLabel* label(QWidget* parent, const QString& objectName, int pixelSize, const QColor& color = QColor(),
              const QString& text = QString());
// Shows text on one line of label, as wide as the label is now and whenever it is resized: what
// does not fit ends in "…" and then the whole text is the label's tooltip (shown as typed). The
// label gives way in its layout instead of pushing its neighbours out.
void setElidedText(QLabel* label, const QString& text);
// The button is at least as wide as its title and padding on each side.
void fitToText(QAbstractButton* button, int padding = 12);
// A white panel with corner radius 3.
QWidget* panel(QWidget* parent, const QString& objectName);
// The overlay's own backdrop: black at half alpha, drawn by the overlay.
void backdrop(QWidget* overlay);
// The backdrop and a white panel "contentView" of size, centred on the overlay.
QWidget* centredPanel(QWidget* overlay, QSize size);
// The white placeholder "emptyView" that covers a pane (and follows its size) until something is
// chosen or there is something to show, with a short grey hint in its middle ("hintLabel").
QWidget* placeholder(QWidget* pane, const QString& hint = QString());
inline const QColor kHintGrey{0x8F, 0x95, 0x9E};
// A flat button with a title.
QPushButton* textButton(QWidget* parent, const QString& objectName, const QString& title);
// A flat button with an icon only; toolTip names it for the pointer and for screen readers.
QPushButton* iconButton(QWidget* parent, const QString& objectName, const QIcon& icon, const QString& toolTip,
                        QSize iconSize);
// A brand-blue button with a white title and the given corner radius.
void actionButton(QWidget* button, int radius = 3);
// Names a button that has no accessible name yet: by its tooltip when it shows no title (a title
// names it by itself).
void nameButton(QAbstractButton* button);
}  // namespace VQStyle
