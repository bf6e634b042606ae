#include "AppDelegate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "CustomWindow.h"
#include "VQAlertPresenter.h"
#include "VQAlertService.h"
#include "VQChatViewController.h"
#include "VQConstant.h"
#include "VQImageCache.h"
#include "VQImageDownloadCache.h"
#include "VQImages.h"
#include "VQKeychainCredentialStore.h"
#include "VQLoginViewController.h"
#include "VQMainViewController.h"
#include "VQOverlayHost.h"
#include "VQPaths.h"
#include "VQAppScreenFactory.h"
#include "VQScreenFactory.h"
#include "VQServer.h"
#include "VQSessionControl.h"
#include "VQStoreWarningMark.h"
#include "VQUserDb.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "roomData.h"
#include "versionManage.h"

namespace {
AppDelegate* sharedDelegate = nullptr;
}

// The main interface: the window exists before launching finishes, as the window of an interface
// file does.
AppDelegate::AppDelegate() : screenFactory_(std::make_unique<VQAppScreenFactory>()), window_(new CustomWindow) {
  if (!sharedDelegate) sharedDelegate = this;
  new VQStoreWarningMark(window_);
  // Every screen the main window and the launch make comes from the folders that own them.
  VQScreenFactory::setCurrent(screenFactory_.get());
}

AppDelegate::~AppDelegate() {
  // Screens first: they stop their requests while the API client is still there.
  delete loginVC_;
  delete mainVC_;
  delete faceVC_;
  delete window_;
  if (alertPresenter_) VQAlertService::setCurrent(nullptr);
  if (imageCache_) VQImageCache::setCurrent(nullptr);
  if (credentialStore_) VQCredentialStore::setCurrent(nullptr);
  if (monitoring_) VQReachability::current().stopMonitoring();
  if (config_) versionManage::setCurrent(nullptr);
  if (vqServer_) VQServer::setCurrent(nullptr);
  if (screenFactory_) VQScreenFactory::setCurrent(nullptr);
  if (sharedDelegate == this) sharedDelegate = nullptr;
}

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

void AppDelegate::prepareApplication() {
  // None of the screens uses OpenGL. Without this the X11 platform gives each window an
  // OpenGL-capable surface and loads Mesa's GLX driver (with LLVM), some 50 MB of resident memory.
  QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
}

bool AppDelegate::constantsUsable() {
  const QString problem = VQConstant::databaseProblem(VQConstant::defaultDatabasePath());
  if (problem.isNull()) return true;
  // Its own words, in both of its languages: the texts of the client are what is missing.
  const QString text = QStringLiteral("VQ Chat 无法启动：界面文字数据库已缺失或损坏，请重新安装。\n"
                                      "VQ Chat cannot start: %1. Please install the client again.")
                           .arg(problem);
  qCritical().noquote() << text;
  // Nobody could see or close a box on these platforms: the log line is the message there.
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("VQ Chat"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  return false;
}

void AppDelegate::applicationWillTerminate() { VQUserDb::sharedInstance().close(); }

void AppDelegate::installPlatformServices() {
  credentialStore_ = std::make_unique<VQKeychainCredentialStore>();
  VQCredentialStore::setCurrent(credentialStore_.get());
  alertPresenter_ = std::make_unique<VQAlertPresenter>(window_);
  VQAlertService::setCurrent(alertPresenter_.get());
  imageCache_ = std::make_unique<VQImageDownloadCache>();
  VQImageCache::setCurrent(imageCache_.get());
  wireSession();
}

void AppDelegate::wireSession() {
  VQSessionControl::setProvider([]() -> VQSessionControl* { return &VQXMPP::sharedInstance(); });
}

void AppDelegate::applicationDidFinishLaunching() {
  qInfo().noquote() << VQPaths::documents();
  // Single DES of the message cipher lives in OpenSSL's legacy provider; DESUtil loads it the
  // first time a message is enciphered or read, which the sign-in window does not need.
  window_->styleTitleBar();
  // The API client looks texts up while it is made, so the constants reader comes first.
  vqConstant_ = &VQConstant::sharedInstance();
  vqServer_ = std::make_unique<VQServer>();
  VQServer::setCurrent(vqServer_.get());
  config_ = std::make_unique<versionManage>();
  versionManage::setCurrent(config_.get());
  // The model reads these through hooks, since it cannot reach the layers above it.
  roomData::setAvatarBaseUrlSource([] { return versionManage::current().downloadAvatarUrl(); });
  // A member without a picture of its own ("userhead") is drawn with the person placeholder.
  roomData::setNamedImageSource([](const QString& name) {
    return VQImages::named(VQImages::exists(name) ? name : QStringLiteral("avatar_normal"));
  });
  VQUserObject::setCurrentPositionSource([] {
    const VQServer& server = VQServer::current();
    return std::make_pair(server.latitude(), server.longitude());
  });
  // Monitoring starts once the event loop runs, behind the window: its network configuration
  // manager loads plugins and starts a thread, and nothing it reports is needed before the sign-in
  // form shows.
  QTimer::singleShot(0, this, [this] { networkStatusChange(); });

  // Its view loads when the sign-in puts it into the window.
  mainVC_ = new VQMainViewController;
  // The screens find the main view and the chosen tab through it.
  VQMainViewHost::setCurrent(mainVC_);
  loginVC_ = new VQLoginViewController(mainVC_);
  VQOverlayHost::cover(window_->contentView(), loginVC_->view());

  faceVC_ = VQScreenFactory::current().makeFaceViewController(nullptr);
  vqMeeting_ = VQScreenFactory::current().makeMeetingObject(this);
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
  if (hasVisibleWindows || !window_) return false;
  window_->show();
  window_->raise();
  window_->activateWindow();
  return true;
}

void AppDelegate::setFaceVC(VQBaseViewController* faceVC) {
  if (faceVC == faceVC_) return;
  delete faceVC_;
  faceVC_ = faceVC;
}

void AppDelegate::showAlert(const QString& text) { VQAlertService::current().showAlert(text); }

void AppDelegate::showAlert(const QString& text, const QString& firstBtnTitle, std::function<void()> firstBtnAction,
                            const QString& secondBtnTitle, std::function<void()> secondBtnAction) {
  VQAlertService::current().showAlert(
      text, {firstBtnTitle, secondBtnTitle},
      [first = std::move(firstBtnAction), second = std::move(secondBtnAction)](int index) {
        const auto& action = index == 0 ? first : second;
        if ((index == 0 || index == 1) && action) action();
      });
}

void AppDelegate::networkStatusChange() {
  monitoring_ = true;
  QPointer<AppDelegate> self(this);
  VQReachability::current().startMonitoring([self](VQReachability::Status status) {
    if (self) self->reachabilityChanged(status);
  });
}

void AppDelegate::reachabilityChanged(VQReachability::Status status) {
  if (status == VQReachability::Status::NotReachable) {
    if (VQSessionControl* session = VQSessionControl::current()) session->cancelReconnect();
    showAlert(VQConstant::L(QStringLiteral("VQ_NetWorkError")));
    return;
  }
  if (vqServer_ && vqServer_->isLogin()) {
    if (VQSessionControl* session = VQSessionControl::current()) session->login();
  }
}

QString AppDelegate::isShowRedPacket() const { return config_ ? config_->isShowRedPacket() : QString(); }

void AppDelegate::setIsShowRedPacket(const QString& value) {
  if (config_) config_->setIsShowRedPacket(value);
}
