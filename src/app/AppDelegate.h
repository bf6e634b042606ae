#pragma once
// The application delegate: it builds the client's shared objects in launch order, owns them for
// the run, is where every screen and service reaches them, watches network reachability, and is
// the one place that raises alerts for the whole program.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include <QPointer>

#include "CustomWindow.h"
#include "VQBaseViewController.h"
#include "VQLoginViewController.h"
#include "VQMainViewController.h"
#include "VQReachability.h"

class VQAppScreenFactory;

class VQAlertPresenter;
class VQConstant;
class VQCredentialStore;
class VQImageDownloadCache;
class VQServer;
class versionManage;

class AppDelegate : public QObject {
  Q_OBJECT
 public:
  AppDelegate();
  ~AppDelegate() override;

  // The delegate of the run; null before one exists.
  static AppDelegate* shared();

  // What the application object must be told before it is made: every screen paints with the
  // raster engine, so that the X11 platform loads no OpenGL driver. main() calls it first.
  static void prepareApplication();

  // Checks constant.db before anything reads a text from it. When it cannot serve, says so in the
  // log (stderr) and, where a screen can show one, in a box, and returns false: the client then
  // stops instead of showing localisation keys where its texts belong. main() calls it first
  // thing after the application object is made.
  static bool constantsUsable();

  // Installs the desktop's real services where the platform layer has stand-ins (the Secret
  // Service credential store, alert boxes on the main window, the image download cache) and wires
  // the XMPP session. main() calls it before launching; tests keep their doubles.
  void installPlatformServices();
  // The API client and the reachability handler reach the XMPP session through this, which makes
  // the session on first use.
  static void wireSession();

  // The launch sequence: the window's look, the constants reader, the API client (which reads the
  // saved session), the configuration, the main view (not loaded yet), the sign-in form filling
  // the window, the face panel and the call coordinator; later steps rely on the earlier ones.
  // Reachability monitoring starts from the event loop, after the window is up.
  void applicationDidFinishLaunching();
  // Brings the window back when none is visible; false (and nothing done) when one is.
  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  // Every store write is immediate; the user's database is closed, its log folded into the file.
  void applicationWillTerminate();

  // The standard one-button alert.
  void showAlert(const QString& text);
  // A two-button alert; the chosen button's action runs (an empty action only closes it).
  void showAlert(const QString& text, const QString& firstBtnTitle, std::function<void()> firstBtnAction,
                 const QString& secondBtnTitle, std::function<void()> secondBtnAction);

  // Starts reachability monitoring; the launch sequence calls it once, from the event loop.
  void networkStatusChange();

  // The main window; it exists from construction on and holds the sign-in form until sign-in,
  // then the main view, and every alert box.
  CustomWindow* window() const { return window_; }
  VQMainViewController* mainVC() const { return mainVC_; }
  VQLoginViewController* loginVC() const { return loginVC_; }
  VQBaseViewController* faceVC() const { return faceVC_; }
  void setFaceVC(VQBaseViewController* faceVC);  // the delegate takes it over
  QObject* vqMeeting() const { return vqMeeting_; }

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
  std::unique_ptr<VQAlertPresenter> alertPresenter_;
  std::unique_ptr<VQImageDownloadCache> imageCache_;
  std::unique_ptr<VQAppScreenFactory> screenFactory_;
  bool monitoring_ = false;
  // Screens end up inside the window or outside it, so they are held weakly and deleted before it.
  QPointer<CustomWindow> window_;
  QPointer<VQMainViewController> mainVC_;
  QPointer<VQLoginViewController> loginVC_;
  QPointer<VQBaseViewController> faceVC_;
  QObject* vqMeeting_ = nullptr;
};
