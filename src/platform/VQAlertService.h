#pragma once
// Alerts are shown through this interface so that any layer can raise one and tests can record them.
// The window-modal Qt form lives in the screen kit; until one is installed, alerts go to the log.

#include <QString>
#include <QStringList>

#include <functional>

class VQAlertService {
 public:
  virtual ~VQAlertService() = default;
  // A box with the text and one "OK" button.
  virtual void showAlert(const QString& text) = 0;
  // A box with the text and the given buttons (first is the default); done gets the chosen index.
  virtual void showAlert(const QString& text, const QStringList& buttons, std::function<void(int)> done) = 0;

  static VQAlertService& current();
  static void setCurrent(VQAlertService* service);  // nullptr restores the logging fallback
};
