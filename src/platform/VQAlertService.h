#pragma once
// Alerts are shown through this interface so that any layer can raise one and tests can record them.
// The window-modal Qt form lives in the screen kit; until one is installed, alerts go to the log.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class VQAlertService {
 public:
  virtual ~VQAlertService() = default;
  // A box with the text and one "OK" button.
  virtual void showAlert(const QString& text) = 0;
  // A box with the text and the given buttons (first is the default); done gets the chosen index.
  virtual void showAlert(const QString& text, const QStringList& buttons, std::function<void(int)> done) = 0;
  // What a box tells: a fault or refusal, a success, or a question before something that cannot
  // be undone.
  enum class Kind { Warning, Information, Question };
  // A success: the text and one "OK" button, shown as information, not as a warning.
  virtual void showInformation(const QString& text) { showAlert(text); }
  // A question before a destructive step: the buttons in order, the last one the cancel, which
  // is the default and what Esc or closing the box chooses; done gets the chosen index.
  virtual void ask(const QString& text, const QStringList& buttons, std::function<void(int)> done) {
    showAlert(text, buttons, std::move(done));
  }

  static VQAlertService& current();
  static void setCurrent(VQAlertService* service);  // nullptr restores the logging fallback
};
