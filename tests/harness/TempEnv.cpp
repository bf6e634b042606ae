/*
 * Points three XDG variables at subfolders of a new temporary folder and puts the former values
 * back on destruction. The reset hooks run after the switch and again before the switch back.
 */
#include "TempEnv.h"

#include <QDir>

#include "VQResetHooks.h"

namespace {
QTemporaryDir* makeDir() {
  // Below the build tree's own temporary folder when the harness is told one, never the user's home.
  const QByteArray base = qgetenv("VQ_TEST_TMP");
  QString pattern = base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base);
  // QTemporaryDir creates only the last folder of its template, so the parent must exist first.
  QDir().mkpath(pattern);
  return new QTemporaryDir(pattern + QStringLiteral("/vqtest-XXXXXX"));
}
}  // namespace

TempEnv::TempEnv() : dir_(makeDir()) {
  oldData_ = qgetenv("XDG_DATA_HOME");
  oldConfig_ = qgetenv("XDG_CONFIG_HOME");
  oldCache_ = qgetenv("XDG_CACHE_HOME");
  const QString r = dir_->path();
  QDir().mkpath(r + "/data");
  QDir().mkpath(r + "/config");
  QDir().mkpath(r + "/cache");
  qputenv("XDG_DATA_HOME", (r + "/data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (r + "/config").toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (r + "/cache").toLocal8Bit());
  VQResetHooks::runAll();
}

TempEnv::~TempEnv() {
  // dir_ outlives this body, so the folders still exist here.
  VQResetHooks::runAll();
  qputenv("XDG_DATA_HOME", oldData_);
  qputenv("XDG_CONFIG_HOME", oldConfig_);
  qputenv("XDG_CACHE_HOME", oldCache_);
}
