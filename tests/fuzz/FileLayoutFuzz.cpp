// Fuzz target: the builders of the client's file paths. Each line of the input is a text that
// may come from the network: a user id (the first line is also taken as the signed-in user's id,
// which the sign-in answer sets), a conversation id, an address, a file name.
//
// Checked: every path built lies inside the application's data folder and names what it says,
// with no "." or ".." part and no empty part; a null path (nothing to write) is always allowed.

#include <QDir>
#include <QStringList>

#include "ChatCacheFileUtil.h"
#include "FuzzEnv.h"
#include "VQFileLayout.h"
#include "VQPaths.h"
#include "VQServer.h"
#include "VQUserDefaults.h"

namespace {
void check(const QString& path, const QString& built, const QString& from) {
  if (path.isNull()) return;
  const QString home = FuzzEnv::home();
  const QString plain = path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
  FUZZ_CHECK(VQPaths::isInside(plain, home) && plain != home && QDir::cleanPath(plain) == plain,
             QStringLiteral("%1(%2) gave %3, not a path inside %4").arg(built, from, path, home));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzEnv::start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QStringList lines = FuzzEnv::text(data, size).split(QLatin1Char('\n')).mid(0, 8);
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, lines.value(0));
  check(VQFileLayout::userTmpFolder(), "userTmpFolder", lines.value(0));
  check(VQFileLayout::chatCacheRoot(), "chatCacheRoot", lines.value(0));
  check(VQFileLayout::comImgsFolder(), "comImgsFolder", lines.value(0));
  check(ChatCacheFileUtil::sharedInstance().userDocPath(), "userDocPath", lines.value(0));
  for (const QString& s : lines) {
    check(VQFileLayout::userDatabase(s), "userDatabase", s);
    check(VQFileLayout::userTmpFolder(s), "userTmpFolder", s);
    check(VQFileLayout::pictureFolder(s), "pictureFolder", s);
    check(VQFileLayout::downloadedPicturePath(s), "downloadedPicturePath", s);
    check(VQFileLayout::downloadedMediaPath(s), "downloadedMediaPath", s);
    check(VQFileLayout::firstFramePath(s), "firstFramePath", s);
    check(VQServer::imagePathForAddress(s), "imagePathForAddress", s);
    check(VQServer::mediaPathForAddress(s), "mediaPathForAddress", s);
    for (int type = 0; type < 4; ++type)
      check(ChatCacheFileUtil::sharedInstance().chatCachePathWithFriendId(s, type), "chatCachePathWithFriendId", s);
  }
  // Several builders make the folders they name: every input's go with it.
  FuzzEnv::removeNewFiles();
  return 0;
}
