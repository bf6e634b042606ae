/*
 * Finds functions in modules that are loaded on first request and kept in a map. One mutex covers
 * the lookup, the loading and the resolving, so threads asking for the same module at once load it
 * a single time, while requests for other modules wait too.
 */
#include "VQModule.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {
std::mutex mutex;
std::map<std::string, std::unique_ptr<QLibrary>> loaded;  // null when loading failed

std::unique_ptr<QLibrary> load(const QString& name) {
  // Only these two folders: never the working folder or a search path someone else controls.
  QStringList folders;
  if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
#ifdef VQ_MODULE_DIR
  folders << QStringLiteral(VQ_MODULE_DIR);
#endif
  QString reasons;
  for (const QString& folder : folders) {
    auto library = std::make_unique<QLibrary>(QDir(folder).filePath(name + QStringLiteral(".so")));
    if (library->load()) return library;
    reasons += QLatin1Char(' ') + library->errorString();
  }
  qWarning().noquote() << "module" << name << "could not be loaded:" << reasons;
  // The null is stored in the map like a loaded library, so later requests neither try again nor
  // repeat the warning.
  return nullptr;
}
}  // namespace

QFunctionPointer VQModule::resolveFunction(const char* module, const char* symbol) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loaded.find(module);
  if (it == loaded.end()) it = loaded.emplace(module, load(QString::fromLatin1(module))).first;
  // A null answer can also mean that the module loaded but does not export the symbol.
  return it->second ? it->second->resolve(symbol) : nullptr;
}
