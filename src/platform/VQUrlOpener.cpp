/*
 * Sends open requests to the installed opener, or to the desktop's through QDesktopServices when
 * none is installed. isWebUrl() is a separate check that openUrl() doesn't make itself, so callers
 * apply it first to addresses they didn't choose.
 */
#include "VQUrlOpener.h"

#include <QDesktopServices>

namespace {
class DesktopUrlOpener : public VQUrlOpener {
 public:
  bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};
DesktopUrlOpener desktop;
VQUrlOpener* installed = nullptr;
}  // namespace

VQUrlOpener& VQUrlOpener::current() { return installed ? *installed : desktop; }
// Only the pointer is kept: the opener must outlive its installation.
void VQUrlOpener::setCurrent(VQUrlOpener* opener) { installed = opener; }

bool VQUrlOpener::isWebUrl(const QUrl& url) {
  const QString s = url.scheme().toLower();
  // The host is required too, so "http:page" fails, as does any other scheme such as "file" or
  // "mailto".
  return url.isValid() && !url.host().isEmpty() && (s == QLatin1String("http") || s == QLatin1String("https"));
}
