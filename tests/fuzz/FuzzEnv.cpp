#include "FuzzEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define VQ_FUZZ_LEAK_CHECKED
#endif
#endif
#include <cstdlib>
#include <memory>

#include "DESUtil.h"
#include "VQCredentialStore.h"
#include "VQLog.h"
#include "VQPaths.h"
#include "VQResetHooks.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"

namespace {
// Kept for the whole run, never destroyed: other objects of the run outlive main().
QCoreApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> root;
VQMemoryCredentialStore credentials;
QString savedDatabase;
QSet<QString> keptFiles;

QStringList filesBelow(const QString& folder) {
  QStringList found;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) found << it.next();
  return found;
}

QString databaseFile() { return VQUserDb::databasePath(FuzzEnv::kMe); }
}  // namespace

void fuzzFail(const QString& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", qPrintable(what));
  std::fflush(stderr);
  std::abort();
}

namespace FuzzEnv {

void start(int* argc, char*** argv) {
  if (app) return;
  // A run keeps its files below the build tree's temporary folder when told one.
  const QByteArray base = qgetenv("VQ_TEST_TMP");
  const QString parent = base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base);
  QDir().mkpath(parent);
  root = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/vqfuzz-XXXXXX"));
  if (!root->isValid()) fuzzFail(QStringLiteral("no temporary folder below ") + parent);
  for (const char* name : {"data", "config", "cache"}) {
    const QString dir = root->path() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(dir);
    qputenv((QByteArray("XDG_") + QByteArray(name).toUpper() + "_HOME").constData(), dir.toLocal8Bit());
  }
  if (qEnvironmentVariableIsEmpty("VQ_CONSTANT_DB")) qputenv("VQ_CONSTANT_DB", VQ_FUZZ_CONSTANT_DB);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Millions of inputs would otherwise fill the terminal with the client's warnings.
  if (qEnvironmentVariableIsEmpty("VQ_FUZZ_VERBOSE")) qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
  QCoreApplication::setOrganizationName(QStringLiteral("vqchat"));
  QCoreApplication::setApplicationName(QStringLiteral("vqchat"));
  app = new QCoreApplication(*argc, *argv);
  VQLog::install();
  VQCredentialStore::setCurrent(&credentials);
  // As the application does at launch: once, before any input. OpenSSL's cleanup at exit leaves
  // part of the provider behind, which the leak checker would blame on the last input.
  {
#ifdef VQ_FUZZ_LEAK_CHECKED
    __lsan::ScopedDisabler oneTimeAllocations;
#endif
    DESUtil::loadLegacyProvider();
  }
  std::atexit([] { root->remove(); });
  keepFiles();
}

int filesBelowRoot() { return root ? int(filesBelow(root->path()).size()) : 0; }

void keepFiles() {
  const QStringList files = filesBelow(home());
  keptFiles = QSet<QString>(files.begin(), files.end());
}

void removeNewFiles() {
  // Deepest first, so a folder is empty by the time its turn comes; a new folder goes whole.
  QStringList files = filesBelow(home());
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& path : files) {
    if (keptFiles.contains(path)) continue;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
      QDir(path).removeRecursively();
    else
      QFile::remove(path);
  }
}

QString home() { return VQPaths::home(); }

void signIn() {
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
  if (!VQUserDb::sharedInstance().openUserDb(kMe)) fuzzFail(QStringLiteral("cannot open the database"));
}

void saveDatabase() {
  // Closing folds the write-ahead log into the file, so the file alone is the whole state.
  VQUserDb::sharedInstance().close();
  savedDatabase = root->path() + QStringLiteral("/saved.db");
  QFile::remove(savedDatabase);
  if (!QFile::copy(databaseFile(), savedDatabase)) fuzzFail(QStringLiteral("cannot keep the database"));
  signIn();
}

void restoreDatabase() {
  VQResetHooks::runAll();
  const QString file = databaseFile();
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(file + suffix);
  if (!QFile::copy(savedDatabase, file)) fuzzFail(QStringLiteral("cannot restore the database"));
  QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  VQCredentialStore::setCurrent(&credentials);
  signIn();
}

QString text(const uint8_t* data, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
}

}  // namespace FuzzEnv
