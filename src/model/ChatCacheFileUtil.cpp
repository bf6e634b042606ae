/*
 * Builds the folders of the signed-in user's chat cache and removes them again. Folder paths start
 * from userDocPath, which creates the root as a side effect, and the removal of a conversation or
 * of the whole log ends in removeTree, which compares real locations on disk before it deletes.
 */
#include "ChatCacheFileUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "VQFileInfo.h"
#include "VQFileLayout.h"
#include "VQPaths.h"

ChatCacheFileUtil& ChatCacheFileUtil::sharedInstance() {
  static ChatCacheFileUtil instance;
  return instance;
}

QString ChatCacheFileUtil::userDocPath() {
  const QString path = VQFileLayout::chatCacheRoot();
  VQFileInfo::createDir(path);
  return path;
}

QString ChatCacheFileUtil::chatCachePathWithFriendId(const QString& friendId, int type) {
  const QString root = userDocPath();
  if (root.isNull() || !VQPaths::isSafeComponent(friendId)) return QString();
  QString path = root + QStringLiteral("chatLog/%1/").arg(friendId);
  // Friend id "42" with type 1 gives the root followed by "chatLog/42/voice/".
  if (type == 1) path += QStringLiteral("voice/");
  else if (type == 2) path += QStringLiteral("image/");
  VQFileInfo::createDir(path);
  return path;
}

void ChatCacheFileUtil::deleteFriendChatCacheWithFriendId(const QString& friendId) {
  const QString root = userDocPath();
  if (root.isNull() || !VQPaths::isSafeComponent(friendId)) return;
  removeTree(root + QStringLiteral("chatLog/%1").arg(friendId));
}

void ChatCacheFileUtil::deleteAllFriendChatDoc() {
  const QString root = userDocPath();
  if (root.isNull()) return;
  removeTree(root + QStringLiteral("chatLog"));
}

void ChatCacheFileUtil::removeTree(const QString& path) {
  const QFileInfo target(path);
  // exists() follows links and is false for a broken one, so isSymLink() is needed to let that
  // link be removed too.
  if (!target.exists() && !target.isSymLink()) return;
  const QString root = QFileInfo(userDocPath()).canonicalFilePath();
  // A link in place of the folder is removed as a link; QDir::removeRecursively removes links
  // below without following them.
  if (target.isSymLink()) {
    QFile::remove(path);
    return;
  }
  // Canonical paths have their links resolved, so a folder reached through a linked parent outside
  // the root is left alone. An empty root means it could not be resolved, and nothing is removed.
  if (root.isEmpty() || !VQPaths::isInside(target.canonicalFilePath(), root)) return;
  QDir(target.canonicalFilePath()).removeRecursively();
}

bool ChatCacheFileUtil::deleteWithContentPath(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  QFile file(path);
  if (file.remove()) return true;
  qWarning().noquote() << QStringLiteral("删除文件时出现问题:%1").arg(file.errorString());
  return false;
}
