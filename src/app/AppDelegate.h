#pragma once
// The application delegate: it builds the client's shared objects in launch order, owns them for
// the run, is where every screen and service reaches them, watches network reachability, and is
// the one place that raises alerts for the whole program.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "VQReachability.h"

class VQConstant;
class VQCredentialStore;
class VQServer;
class versionManage;

class AppDelegate : public QObject {
  Q_OBJECT
 public:
  AppDelegate();
  ~AppDelegate() override;

  // The delegate of the run; null before one exists.
  static AppDelegate* shared();

  // Installs the desktop's real services where the platform layer has stand-ins (the Secret
  // Service credential store). main() calls it before launching; tests keep their doubles.
  void installPlatformServices();

  // The launch sequence: the constants reader, the API client (which reads the saved session),
  // the configuration, then reachability monitoring. Later steps rely on the earlier ones.
  void applicationDidFinishLaunching();
  // Nothing to flush: every store write is immediate.
  void applicationWillTerminate() {}

  // The standard one-button alert.
  void showAlert(const QString& text);
  // A two-button alert; the chosen button's action runs (an empty action only closes it).
  void showAlert(const QString& text, const QString& firstBtnTitle, std::function<void()> firstBtnAction,
                 const QString& secondBtnTitle, std::function<void()> secondBtnAction);

  // Starts reachability monitoring; called once by the launch sequence.
  void networkStatusChange();

  VQConstant* vqConstant() const { return vqConstant_; }
  VQServer* vqServer() const { return vqServer_.get(); }
  versionManage* config() const { return config_.get(); }
  // The configuration answer's "displayRedPacket"; nothing reads it.
  QString isShowRedPacket() const;
  void setIsShowRedPacket(const QString& value);

 private:
  void reachabilityChanged(VQReachability::Status status);

  VQConstant* vqConstant_ = nullptr;
  std::unique_ptr<VQServer> vqServer_;
  std::unique_ptr<versionManage> config_;
  std::unique_ptr<VQCredentialStore> credentialStore_;
  bool monitoring_ = false;
};
