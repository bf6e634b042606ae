#pragma once
// The small helpers every overlay of the contact and group screens shares to open and close
// itself (the main view they are laid over comes from VQMainViewHost).

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class VQBaseViewController;

namespace VQContactsHost {
// Lays overlay over host's whole rect (it follows resizes).
void present(QWidget* host, VQBaseViewController* overlay);
// Takes an overlay off the window; the object stays with whoever holds it.
void close(VQBaseViewController* overlay);
// The standard alert with the text of a localisation key (or a plain text when it is not a key).
void alertKey(const QString& key);
void alert(const QString& text);

// The overlay look: a black backdrop at alpha 0.5 drawn by the overlay itself, a white panel with
// corner radius 3, action buttons in RGB(83,154,245) with white titles.
void styleBackdrop(QWidget* overlay);
QWidget* makePanel(QWidget* parent, const QString& objectName);
void styleActionButton(QWidget* button, int radius = 3);
// The "✕" of an overlay's panel, in its upper right corner (the panel has its fixed size already).
QPushButton* makeCloseButton(QWidget* panel);
// A press on the panel's own background (not on one of its controls) runs action: the overlays
// end any text editing that way.
void onBackgroundPress(QWidget* panel, std::function<void()> action);
// The overlay's look (styleBackdrop) and its white panel "contentView" of the given size, centred
// on it.
QWidget* makeCentredPanel(QWidget* overlay, QSize size);
// The white placeholder that covers a pane until something is chosen.
QWidget* makePlaceholder(QWidget* pane);
QLabel* makeLabel(QWidget* parent, const QString& objectName, int pixelSize, const QString& color = QString());
}  // namespace VQContactsHost
