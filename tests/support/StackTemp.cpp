/*
 * Creates the parent path first, because QTemporaryDir makes only the last folder; purpose "api"
 * gives a name like vqapi- plus six random characters.
 */
#include "StackTemp.h"

#include <QDir>

namespace StackTemp {
std::unique_ptr<QTemporaryDir> newDir(const QString& purpose) {
  const QByteArray base = qgetenv("VQ_TEST_TMP");
  const QString parent = base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base);
  QDir().mkpath(parent);
  return std::make_unique<QTemporaryDir>(parent + QStringLiteral("/vq") + purpose + QStringLiteral("-XXXXXX"));
}
}  // namespace StackTemp
