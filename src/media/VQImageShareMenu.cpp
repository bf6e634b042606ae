/*
 * Builds the viewers' share menu and carries out its copy and save entries. The menu only holds
 * the callbacks it is given; copyAddress and saveAs do the work. A save passes through three
 * steps, each started by the one before: the sheet yields a path, VQViewerImage yields the bytes,
 * and writeNew puts them on disk. A failure in the last two ends in one alert.
 */
#include "VQImageShareMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

#include "VQAlertService.h"
#include "VQSavePanel.h"
#include "VQUrlOpener.h"
#include "VQViewerImage.h"

namespace {
void showFailure(const QString& error) {
  VQAlertService::current().showAlert(VQImageShareMenu::failureText(error), {QStringLiteral("确定")}, nullptr);
}

// Returns an empty string on success, else the text to show. NewOnly repeats the existence check
// inside open, so a file that appears in between is still not overwritten.
QString writeNew(const QString& path, const QByteArray& bytes) {
  if (QFileInfo::exists(path)) return QStringLiteral("\"%1\" already exists.").arg(QFileInfo(path).fileName());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    // The text is taken first, since close and remove can reset it. Removing the partial file lets
    // a retry under the same name pass the check above.
    const QString error = file.errorString();
    file.close();
    file.remove();
    return error;
  }
  file.close();
  return QString();
}
}  // namespace

QString VQImageShareMenu::failureText(const QString& error) { return QStringLiteral("存储失败,Error:%1。").arg(error); }

QMenu* VQImageShareMenu::build(QWidget* parent, bool withCollection, std::function<void()> copy,
                               std::function<void()> save) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("shareMenu"));
  menu->addAction(kCopy, std::move(copy));
  menu->addAction(kForward, [] {});
  if (withCollection) menu->addAction(kCollection, [] {});
  menu->addAction(kSaveAs, std::move(save));
  return menu;
}

void VQImageShareMenu::copyAddress(const QUrl& url) {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  auto* data = new QMimeData;
  data->setUrls({url});
  data->setText(url.toString());
  // The clipboard takes ownership of data, so it is not deleted here.
  clipboard->setMimeData(data);
}

void VQImageShareMenu::saveAs(QWidget* window, const QUrl& url, QObject* context) {
  if (url.isEmpty()) return;
  QPointer<QObject> guard(context);
  VQSavePanel::current().beginSheet(window, VQViewerImage::suggestedName(url), [url, guard](const QString& path) {
    // An empty path, or a context destroyed while the sheet was up, ends the save without an
    // alert.
    if (path.isEmpty() || !guard) return;
    VQViewerImage::bytesOf(url, guard, [path](const QByteArray& bytes, const QString& error) {
      if (bytes.isEmpty()) {
        showFailure(error.isEmpty() ? QStringLiteral("The image could not be read.") : error);
        return;
      }
      const QString failure = writeNew(path, bytes);
      if (!failure.isEmpty()) {
        showFailure(failure);
        return;
      }
      // The file just written, in the user's chosen place: the system opener shows it.
      VQUrlOpener::current().openUrl(QUrl::fromLocalFile(path));
    });
  });
}
