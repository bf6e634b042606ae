/*
 * Builds the application's folder names from one root and answers questions about paths. The
 * folder functions derive their result from home() at each call and keep no state, so they follow
 * a change of the environment; they create nothing on disk. The two checks work on text alone:
 * isSafeComponent() judges a single name before it is joined to a folder, isInside() a finished
 * path.
 */
#include "VQPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace VQPaths {

// Qt builds this location from the organization and application names, so both must be set before
// the first call.
QString home() { return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation); }
QString documents() { return home() + QStringLiteral("/Documents"); }
QString tmp() { return home() + QStringLiteral("/tmp"); }
QString caches() { return home() + QStringLiteral("/Library/Caches"); }

bool isSafeComponent(const QString& text) {
  // Only the whole names "." and ".." are refused; "a..b" or "..." may pass.
  if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) return false;
  for (const QChar c : text)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) return false;
  return true;
}

bool isInside(const QString& path, const QString& folder) {
  // cleanPath() resolves ".." in the text and doesn't follow symbolic links.
  const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  if (f.isEmpty() || f == QLatin1String("/")) return false;
  // The added "/" keeps siblings out: with folder "/data/tmp", "/data/tmp/a" is inside but
  // "/data/tmp2" is not.
  return p == f || p.startsWith(f + QLatin1Char('/'));
}

QString picturesOrHome() {
  // Qt may name a folder that doesn't exist, hence the isDir() test.
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QDir::homePath();
}

}  // namespace VQPaths
