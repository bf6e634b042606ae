#pragma once
// The small helpers every overlay of the contact and group screens shares to open and close
// itself (the main view they are laid over comes from VQMainViewHost).

#include <QString>
#include <QWidget>

#include <functional>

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
// A success: the information box with text.
void inform(const QString& text);

// (The overlay look, its backdrop, panels, labels and action buttons, is the kit's VQStyle.)
// The "✕" of an overlay's panel, in its upper right corner (the panel has its fixed size already).
QPushButton* makeCloseButton(QWidget* panel);
// A press on the panel's own background (not on one of its controls) runs action: the overlays
// end any text editing that way.
void onBackgroundPress(QWidget* panel, std::function<void()> action);
}  // namespace VQContactsHost
