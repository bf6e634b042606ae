/*
 * Alerts go to the installed service or, while none is installed, to a fallback that writes the
 * text and button labels to the log.
 */
#include "VQAlertService.h"

#include <QDebug>

namespace {
class LogAlertService : public VQAlertService {
 public:
  void showAlert(const QString& text) override { qInfo().noquote() << "alert:" << text; }
  // The callback is never called here: with no box there is no choice to report.
  void showAlert(const QString& text, const QStringList& buttons, std::function<void(int)>) override {
    qInfo().noquote() << "alert:" << text << buttons.join(QLatin1Char('|'));
  }
};
LogAlertService fallback;
VQAlertService* installed = nullptr;
}  // namespace

VQAlertService& VQAlertService::current() { return installed ? *installed : fallback; }
void VQAlertService::setCurrent(VQAlertService* service) { installed = service; }
