#pragma once
// The process set-up every benchmark shares: data, configuration and cache folders inside a
// temporary folder (never the user's own), the application's names, and no info-level logging.
// Call before the QCoreApplication is made.

#include <QCoreApplication>
#include <QTemporaryDir>

inline void useTemporaryDataFolders(const QTemporaryDir& dir) {
  qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
  qputenv("QT_LOGGING_RULES", "*.info=false");
  QCoreApplication::setOrganizationName(QStringLiteral("vqchat"));
  QCoreApplication::setApplicationName(QStringLiteral("vqchat"));
}
