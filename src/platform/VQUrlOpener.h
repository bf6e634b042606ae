#pragma once
// Opening addresses in the default browser or a file in its application.

#include <QUrl>

class VQUrlOpener {
 public:
  virtual ~VQUrlOpener() = default;
  virtual bool openUrl(const QUrl& url) = 0;

  static VQUrlOpener& current();
  static void setCurrent(VQUrlOpener* opener);  // nullptr restores the desktop opener

  // http and https only: what may be opened or fetched on a peer's word.
  static bool isWebUrl(const QUrl& url);
};
