#pragma once
// The signed-in user's chat cache: <Documents>/<myUserId>/chatLog/<friendId>/ with voice/ and
// image/ below it. Conversation ids become folder names only when they are one usable path
// component; otherwise the methods return a null path and change nothing. Removal never leaves
// the user's cache folder.

#include <QString>

class ChatCacheFileUtil {
 public:
  static ChatCacheFileUtil& sharedInstance();

  // <Documents>/<myUserId>/, created with its parents when missing; null without a usable user id.
  QString userDocPath();
  // userDocPath() + "chatLog/<friendId>/", then "voice/" for type 1 or "image/" for type 2 (other
  // types: the conversation folder itself); created when missing.
  QString chatCachePathWithFriendId(const QString& friendId, int type);
  // Removes the conversation's folder with everything in it; failures ignored.
  void deleteFriendChatCacheWithFriendId(const QString& friendId);
  // Removes userDocPath() + "chatLog/" with everything in it; failures ignored.
  void deleteAllFriendChatDoc();
  // Removes the file when it exists; true unless a removal failed (also for a missing file).
  bool deleteWithContentPath(const QString& path);

 private:
  ChatCacheFileUtil() = default;
  void removeTree(const QString& path);
};
