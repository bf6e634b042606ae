#pragma once
// Parts of the client that bring large libraries with them (FFmpeg and its codecs, the Secret
// Service client) are built as modules of their own and loaded the first time they are used, so
// that a launch maps none of them. A module lives beside the executable; a build tree's test and
// benchmark programs find it in the build's bin folder.
//
//   using FrameAt = QImage (*)(const QString&, bool, double, QString*);
//   if (auto f = VQModule::resolve<FrameAt>("vqffmpeg", "vqFFmpegFrameAt")) image = f(...);
//
// Safe to call from any thread; a module is loaded once and stays loaded. A module that cannot be
// loaded is reported once (qWarning) and every resolve of it answers nullptr.

#include <QFunctionPointer>

class VQModule {
 public:
  static QFunctionPointer resolveFunction(const char* module, const char* symbol);
  template <typename F>
  static F resolve(const char* module, const char* symbol) {
    return reinterpret_cast<F>(resolveFunction(module, symbol));
  }
};
