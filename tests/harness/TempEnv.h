#pragma once
// A fresh set of XDG folders for one test, so no test touches the real home folder or another test.

#include <QTemporaryDir>

#include <memory>

class TempEnv {
 public:
  TempEnv();
  ~TempEnv();
  QString root() const { return dir_->path(); }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QByteArray oldData_, oldConfig_, oldCache_, oldRuntime_;
};
