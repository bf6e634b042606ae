/*
 * Carries a request from its creation to its outcome. addTask builds the connection, makes this
 * object its delegate and lists it in arrayConnections_; the connection later reports through
 * requestSuccess or requestError. Media answers go on to the save methods, JSON answers to the
 * request's continuation or, without one, to the receiver. The list may hold the last reference to
 * a request, so the handlers take their own before they drop it. Stopping clears the delegate
 * first, which keeps a dropped request from reporting back.
 */
#include "VQServer.h"
#include "VQApiPaths.h"

#include "VQFileLayout.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>

#include "VQAlertService.h"
#include "VQConstant.h"
#include "VQImageCache.h"
#include "VQImageDecoder.h"
#include "VQJsonText.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQPaths.h"
#include "VQSharedInstance.h"
#include "VQServerResult.h"
#include "VQUserDefaults.h"
#include "versionManage.h"
#include "VQValueReader.h"

namespace {
// Null when the request has no receiver or the receiver does not implement VQServerResult, so
// callers test the result.
VQServerResult* receiverOf(VQConnection* task) { return dynamic_cast<VQServerResult*>(task->toView()); }

// The extension a saved media file gets: the address's own when it is one of the kind's, else
// the first of the kind's that the address names. Never taken from the address unchecked.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // A short write counts as a failure too. The data sits in a temporary file until commit, so an
  // earlier file at the path stays whole.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
}  // namespace

VQServer::VQServer() { startSession(); }

VQServer::~VQServer() {
  // Callers may share these connections and keep them alive longer than this object, so each one
  // loses its delegate before it is stopped.
  for (const auto& c : arrayConnections_) {
    c->setDelegate(nullptr);
    c->stop();
  }
  // Cleared only when it names this object, so destroying a replaced client leaves its successor
  // installed.
  if (VQSharedInstance<VQServer>::isCurrent(this)) VQSharedInstance<VQServer>::setCurrent(nullptr);
}

VQServer& VQServer::current() { return VQSharedInstance<VQServer>::current(); }
void VQServer::setCurrent(VQServer* server) { VQSharedInstance<VQServer>::setCurrent(server); }

bool VQServer::isAbsoluteAddress(const QString& action) {
  // A path such as "user/login" has an empty scheme and therefore counts as relative.
  const QString scheme = QUrl(action).scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString VQServer::getMIMETypeAtFilePath(const QString& path) {
  // Matches by the name alone, so the file need not exist or be readable.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return QStringLiteral("application/octet-stream");
  return type.name();
}

QString VQServer::imagePathForAddress(const QString& address) {
  return VQFileLayout::downloadedPicturePath(address);
}

QString VQServer::mediaPathForAddress(const QString& address) {
  return VQFileLayout::downloadedMediaPath(address);
}

std::shared_ptr<VQConnection> VQServer::addTask(const QString& action, const QString& param, QObject* toView) {
  if (action.isEmpty()) return nullptr;
  const QString query = param.isNull() ? QStringLiteral("") : param;
  QString base;
  if (!isAbsoluteAddress(action)) {
    const versionManage& config = versionManage::current();
    // Only an exact match with one of the two upload paths selects the upload server; for a whole
    // address base stays empty.
    base = (action == kUploadServlet || action == kUploadAvatarServlet) ? config.uploadUrl() : config.apiUrl();
  }
  auto task = std::make_shared<VQConnection>();
  task->setUrl(base + action + query);
  task->setParam(query);
  task->setDelegate(this);
  task->setAction(action);
  task->setToView(toView);
  watchReceiver(toView);
  // Runs before the caller has added its form fields, so the receiver sees the address and action
  // here but not the complete request.
  if (VQServerResult* receiver = receiverOf(task.get())) receiver->didServerConnectStart(task.get());
  if (task->isImage() || task->isAudio() || task->isVideo()) task->go();
  arrayConnections_.push_back(task);
  return task;
}

std::shared_ptr<VQConnection> VQServer::requestWithUrl(const QString& action, QObject* toView) {
  auto task = addTask(action, QString(), toView);
  if (task && task->kind() != VQConnection::Kind::Download) task->go();
  return task;
}

void VQServer::watchReceiver(QObject* toView) {
  // One watch per receiver is enough, however many requests it makes.
  if (!toView || watched_.contains(toView)) return;
  watched_.insert(toView);
  // The receiver's address is only compared once it is gone: its requests end with it.
  connect(toView, &QObject::destroyed, this, [this, toView] {
    // Taken out so that a later object created at the same address gets a watch of its own.
    watched_.remove(toView);
    stopConnection(toView);
  });
}

void VQServer::stopConnection(QObject* toView) {
  // Goes backwards so that an erase does not shift entries still to be visited: if entries 0 and 2
  // of three match, 2 is erased, 1 is kept, and 0 is still in its place.
  for (int i = int(arrayConnections_.size()) - 1; i >= 0; --i) {
    // A copy, not a reference: the erase may drop the list's pointer, and the task is still needed
    // for stop().
    const auto task = arrayConnections_[size_t(i)];
    // Compared by key and not through toView(), because Qt has already cleared weak pointers to an
    // object when it emits destroyed.
    if (task->receiverKey() != toView) continue;
    arrayConnections_.erase(arrayConnections_.begin() + i);
    task->setDelegate(nullptr);
    task->stop();
  }
}

// Gives a shared reference that keeps the request alive while its caller works with the raw
// pointer, even after forget. A request no longer listed is reached through its own weak
// reference.
std::shared_ptr<VQConnection> VQServer::take(VQConnection* task) {
  for (const auto& c : arrayConnections_)
    if (c.get() == task) return c;
  return task->weak_from_this().lock();
}

// Finding nothing is no error: a handler may already have removed the request through
// stopConnection.
void VQServer::forget(VQConnection* task) {
  for (auto it = arrayConnections_.begin(); it != arrayConnections_.end(); ++it) {
    if (it->get() == task) {
      arrayConnections_.erase(it);
      return;
    }
  }
}

void VQServer::requestSuccess(VQConnection* task) {
  const auto keep = take(task);
  if (task->isImage()) {
    doSaveImage(task);
    return;
  }
  if (task->isAudio() || task->isVideo()) {
    doSaveVideoAudio(task);
    return;
  }

  const QString text = task->responseText();
  const std::optional<QJsonObject> parsed = VQJsonText::object(text);
  const bool isObject = parsed.has_value();
  const QJsonObject answer = parsed.value_or(QJsonObject());
  // Stays null on success, and that null decides the branch below. With code 1 it remains null;
  // with 1000000 it takes resultMsg, or the standard text when that is missing, empty or not a
  // string.
  QString failure;
  int resultCode = 0;
  if (isObject) {
    resultCode = VQValueReader::intValue(answer.value(QStringLiteral("resultCode")));
    if (resultCode == 0 || resultCode >= 1000000) {
      const QJsonValue msg = answer.value(QStringLiteral("resultMsg"));
      failure = msg.isString() && !msg.toString().isEmpty() ? msg.toString()
                                                                         : VQConstant::L(QStringLiteral("VQServer_Error"));
    }
  } else if (text.startsWith(QLatin1String("<html>"))) {
    // Chosen only when the text begins with exactly this lower-case tag; other text that is no
    // JSON object gets the message below.
    failure = VQConstant::L(QStringLiteral("VQServer_ErrorSever"));
  } else {
    failure = VQConstant::L(QStringLiteral("VQServer_ErrorReturn"));
  }

  if (!failure.isNull()) {
    // A failure hands over the whole envelope, so the handler can read resultCode itself; a
    // success hands over only the value of data.
    doError(task, isObject ? &answer : nullptr, text, failure);
  } else {
    // The answer text stays out of the log: several answers carry passwords or tokens.
    qInfo().noquote() << QStringLiteral("%1成功:%2").arg(task->action()).arg(resultCode);
    const QJsonValue data = answer.value(QStringLiteral("data"));
    const QJsonObject dict = data.toObject();
    const QJsonArray array = data.toArray();
    // At most one of the two pointers is set, and neither when data is absent or a plain value.
    // They point to locals, so a handler must copy whatever it keeps.
    const QJsonObject* dictPtr = data.isObject() ? &dict : nullptr;
    const QJsonArray* arrayPtr = data.isArray() ? &array : nullptr;
    // A user's avatar keeps its address when it changes: reading the profile again is what
    // tells this client to fetch it anew.
    if (task->action() == VQApiPaths::kUserGet && dictPtr && dictPtr->contains(QStringLiteral("userId")))
      delHeadImage(QString::number(VQValueReader::longValue(dictPtr->value(QStringLiteral("userId")))));
    if (!task->answer({VQApiAnswer::Outcome::Success, task, dictPtr, arrayPtr})) {
      if (VQServerResult* receiver = receiverOf(task)) receiver->didServerResultSucces(task, dictPtr, arrayPtr);
    }
  }
  // Dropped after the handlers have run, so the request is still listed during their calls;
  // requestError drops it before them.
  forget(task);
}

void VQServer::doError(VQConnection* task, const QJsonObject* dict, const QString& resultMsg,
                       const QString& errorMsg) {
  Q_UNUSED(resultMsg);
  bool show = true;
  if (task->hasContinuation()) {
    show = task->failureAlert() == VQConnection::FailureAlert::Shown;
    task->answer({VQApiAnswer::Outcome::Failed, task, dict, nullptr});
  } else if (VQServerResult* receiver = receiverOf(task)) {
    // A result of 0 silences the alert. With neither a continuation nor a receiver it is shown.
    show = receiver->didServerResultFailed(task, dict) != 0;
  }
  // Comes last because it overrides the choice made above: this action never raises an alert on
  // failure.
  if (task->action() == VQApiPaths::kUserOuttime) show = false;
  if (show) VQAlertService::current().showAlert(errorMsg);
}

void VQServer::requestError(VQConnection* task) {
  const auto keep = take(task);
  forget(task);
  // An answer too large to read is a failed answer of the server, not a network fault: the
  // screen hears it as one and the user is told.
  if (task->error().answerTooLarge) {
    doError(task, nullptr, QString(), VQConstant::L(QStringLiteral("VQServer_ErrorTooLarge")));
    return;
  }
  // Unlike in doError the default is silence, so a network fault that nobody is left to hear shows
  // nothing.
  bool show = false;
  if (task->hasContinuation()) {
    show = task->networkAlert() == VQConnection::NetworkAlert::Shown;
    task->answer({VQApiAnswer::Outcome::ConnectError, task, nullptr, nullptr});
  } else if (VQServerResult* receiver = receiverOf(task)) {
    show = receiver->didServerConnectError(task, task->error()) != 0;
  }
  if (show)
    VQAlertService::current().showAlert(VQConstant::L(QStringLiteral("VQServer_ErrorNetwork")) +
                                        task->error().description);
}

void VQServer::doSaveImage(VQConnection* task) {
  const auto keep = take(task);
  forget(task);
  const QByteArray bytes = task->responseBytes();
  const QString path = imagePathForAddress(task->action());
  // Held weakly because decoding may end after the view is gone; the file is then still saved.
  QPointer<QObject> view = task->toView();
  // Checked and decoded once, off this thread when large; only a picture that decodes is kept.
  VQImageDecoder::decodeLater(bytes, this, [bytes, path, view](const QImage& decoded) {
    if (decoded.isNull() || !writeAtomically(path, bytes)) return;
    QImage image = decoded;
    // Marks the pixels as double resolution: 100 by 100 pixels are drawn at 50 by 50 points.
    image.setDevicePixelRatio(2.0);
    // Only a view gets the picture: a receiver that is no widget wanted the file alone.
    if (view && view->isWidgetType()) VQImageCache::applyImage(view, image);
  });
}

void VQServer::doSaveVideoAudio(VQConnection* task) {
  const auto keep = take(task);
  const QString path = mediaPathForAddress(task->url());
  // Set before the outcome is reported, so handlers and observers can read the file's place from
  // the request.
  task->setDownloadFile(path);
  if (path.isNull() || !writeAtomically(path, task->responseBytes())) {
    qInfo().noquote() << "文件写入失败";
  } else {
    if (!task->answer({VQApiAnswer::Outcome::Success, task, nullptr, nullptr})) {
      if (VQServerResult* receiver = receiverOf(task)) receiver->didServerResultSucces(task, nullptr, nullptr);
    }
    // Posted whether a continuation or the receiver took the answer, and only once the file is in
    // place.
    VQNotificationCenter::defaultCenter().post(VQNote::audiaoDownloadFinished, keep);
  }
  forget(task);
}
