#pragma once
// The share menu of the image viewers and what its entries do: "复制" writes the image's address
// to the clipboard, "转发" (and the second viewer's "收藏") do nothing, "另存为..." saves the
// image's own bytes where the user chooses and then opens the saved file. A Linux desktop has no system sharing service, so the
// "分享..." entry of other desktops is not offered.

#include <QString>
#include <QUrl>

#include <functional>

class QMenu;
class QObject;
class QWidget;

namespace VQImageShareMenu {
inline const QString kCopy = QStringLiteral("复制");
inline const QString kForward = QStringLiteral("转发");
inline const QString kCollection = QStringLiteral("收藏");
inline const QString kSaveAs = QStringLiteral("另存为...");

// A new menu (owned by parent) with the entries in order; withCollection adds "收藏" after "转发".
QMenu* build(QWidget* parent, bool withCollection, std::function<void()> copy, std::function<void()> save);
// Clears the clipboard and writes the address to it (as a URL and as text).
void copyAddress(const QUrl& url);
// Asks for a place on a sheet of window, then writes the image's bytes there. An existing file is
// not replaced; every failure shows the sheet "存储失败,Error:%@。" with its one button "确定".
// The saved file is not opened.
void saveAs(QWidget* window, const QUrl& url, QObject* context);
QString failureText(const QString& error);
}  // namespace VQImageShareMenu
