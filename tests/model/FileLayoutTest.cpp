/*
 * Checks which paths the application builds for its files and what its helpers create, list,
 * measure and delete on the real disk. The per-user paths depend on the id that signIn stores in
 * the shared defaults, so tests of such paths sign in before asking for one. touch then puts real
 * files in place, the helper under test runs, and the expectations look at the disk again. Several
 * expectations, such as exact folder listings, hold only when the data folder starts out empty.
 * The deletion tests also place files outside that folder and check that they survive.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "ChatCacheFileUtil.h"
#include "VQFileInfo.h"
#include "VQFileLayout.h"
#include "VQPaths.h"
#include "VQUserDefaults.h"
#include "md5.h"

namespace {
void signIn(const QString& id) { VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, id); }

// Missing parent folders are made first, since opening a QFile does not create them. An existing
// file is truncated. The helper returns void because ASSERT_TRUE needs that, and a failed
// assertion leaves only this helper, not the calling test.
void touch(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QString home() { return VQPaths::home(); }

// A folder of this test that lies outside the application's data folder.
QString outsideFolder() {
  // cleanPath resolves ".." in the text alone: with XDG_DATA_HOME set to /d/data the result is
  // /d/outside, a sibling of the data folder.
  const QString path = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/../outside");
  QDir().mkpath(path);
  return path;
}
}  // namespace

TEST(FileLayout, PerUserPathsLieInTheDataFolder) {
  signIn("1001");
  EXPECT_EQ(VQFileLayout::userTmpFolder(), home() + "/tmp/1001/");
  EXPECT_EQ(VQFileLayout::chatCacheRoot(), home() + "/Documents/1001/");
  EXPECT_EQ(VQFileLayout::comImgsFolder(), home() + "/Documents/1001/comImgs/");
  // The id is upper-cased for the database name, and the file lies beside the user folders in
  // Documents, not inside one.
  EXPECT_EQ(VQFileLayout::userDatabase("ab1"), home() + "/Documents/AB1.db");
  EXPECT_EQ(VQFileLayout::serverListPath(), home() + "/Documents/serverList.plist");
  EXPECT_EQ(VQFileLayout::shownNoticesPath(), home() + "/Documents/messages.txt");
  EXPECT_EQ(VQFileInfo::pathForDocument(), home() + "/Library/Caches/");
  EXPECT_TRUE(home().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
}

TEST(FileLayout, IdsThatAreNotOnePathComponentBuildNoPath) {
  // The last id needs the explicit length 3: without it the conversion would stop at the zero byte
  // and yield plain "a", which is an acceptable component.
  for (const QString& id : {QString(), QString(""), QString("."), QString(".."), QString("../x"), QString("a/b"),
                            QString("a\\b"), QString::fromUtf8("a\0b", 3)}) {
    signIn(id);
    // isNull is stricter than isEmpty: a refused id must give a null string, not merely an empty
    // one.
    EXPECT_TRUE(VQFileLayout::userTmpFolder().isNull()) << id.toStdString();
    EXPECT_TRUE(VQFileLayout::chatCacheRoot().isNull()) << id.toStdString();
    EXPECT_TRUE(VQFileInfo::getUUIDFileName("wav").isNull()) << id.toStdString();
    EXPECT_TRUE(VQFileLayout::firstFramePath("/v/a.mp4").isNull()) << id.toStdString();
    EXPECT_TRUE(ChatCacheFileUtil::sharedInstance().userDocPath().isNull()) << id.toStdString();
    EXPECT_TRUE(VQFileLayout::userDatabase(id).isNull()) << id.toStdString();
  }
  // userDocPath creates its folder for a valid id, so this shows that a bad id is refused before
  // anything is made on disk.
  EXPECT_FALSE(QDir(home() + "/Documents").exists());
}

TEST(FileLayout, NetworkFilesAreNamedByTheDigestOfTheirAddress) {
  signIn("1001");
  const QString thumb = "http://img.example/t/4567/../../../evil.png?x=1";
  // The digest covers the whole address, query included, so neither "../" nor "?x=1" reaches the
  // file name. The folder follows the t or o in the address, and the suffix comes from the path
  // before the query.
  EXPECT_EQ(VQFileLayout::downloadedPicturePath(thumb), home() + "/tmp/t/" + md5(thumb) + "@2x.png");
  const QString full = "https://img.example/o/a.b.JPG";
  EXPECT_EQ(VQFileLayout::downloadedPicturePath(full), home() + "/tmp/o/" + md5(full) + "@2x.jpg");
  // A suffix that is not accepted for pictures is replaced by jpg; for other media the replacement
  // is dat, as checked below.
  EXPECT_TRUE(VQFileLayout::downloadedPicturePath("http://x/o/pic.desktop").endsWith("@2x.jpg"));

  const QString voice = "http://files.example/u/voice.AMR";
  EXPECT_EQ(VQFileLayout::downloadedMediaPath(voice), home() + "/tmp/1001/" + md5(voice) + ".amr");
  EXPECT_TRUE(VQFileLayout::downloadedMediaPath("http://x/run.sh").endsWith(".dat"));
  // The downloaded video and its address share one first-frame picture.
  const QString video = "http://files.example/u/clip.mp4";
  // completeBaseName cuts only the last suffix, so the digest remains and ".jpg" is put in place
  // of ".mp4".
  EXPECT_EQ(QFileInfo(VQFileLayout::downloadedMediaPath(video)).completeBaseName() + ".jpg",
            QFileInfo(VQFileLayout::firstFramePath(video)).fileName());
  // A local path is not digested: its folder is dropped and only the last suffix changes, so
  // my.clip.mov becomes my.clip.jpg.
  EXPECT_EQ(VQFileLayout::firstFramePath("/any/where/my.clip.mov"), home() + "/tmp/1001/my.clip.jpg");
}

TEST(FileInfo, NewAttachmentNamesAreFreshUuidsInTheUsersTmpFolder) {
  signIn("1001");
  // The folder is escaped so that dots in it match literally. The name must be 32 lower-case hex
  // digits, which is a UUID without braces and dashes.
  const QRegularExpression form("^" + QRegularExpression::escape(home() + "/tmp/1001/") + "[0-9a-f]{32}\\.wav$");
  const QString a = VQFileInfo::getUUIDFileName("wav");
  const QString b = VQFileInfo::getAttachImgFilePath("wav");
  EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
  EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
  EXPECT_NE(a, b);
  // Only a name is handed out; creating the file is left to the caller.
  EXPECT_FALSE(QFileInfo::exists(a));
  const QString c = VQFileInfo::getComImgFileName("png");
  EXPECT_TRUE(QRegularExpression("/Documents/1001/comImgs/[0-9a-f]{32}\\.png$").match(c).hasMatch()) << c.toStdString();
}

TEST(FileInfo, ComImgIsRemovedOnlyWhenItExists) {
  signIn("1001");
  VQFileInfo::deleteComImg();  // nothing there: no effect
  const QString img = VQFileLayout::comImgsFolder() + "comImg.png";
  const QString other = VQFileLayout::comImgsFolder() + "keep.png";
  touch(img);
  touch(other);
  VQFileInfo::deleteComImg();
  EXPECT_FALSE(QFile::exists(img));
  EXPECT_TRUE(QFile::exists(other));
}

TEST(FileInfo, CreateDirListAndSize) {
  const QString dir = home() + "/a/b/c";
  VQFileInfo::createDir(dir);
  EXPECT_TRUE(QFileInfo(dir).isDir());
  touch(home() + "/a/file");
  VQFileInfo::createDir(home() + "/a/file");  // something exists there: left alone
  EXPECT_TRUE(QFileInfo(home() + "/a/file").isFile());
  touch(home() + "/a/z.txt", "12345");
  touch(home() + "/a/.hidden");
  // The listing includes hidden files, leaves out the subfolder b made above, and is sorted by
  // name.
  EXPECT_EQ(VQFileInfo::getFilesName(home() + "/a"), QStringList({".hidden", "file", "z.txt"}));
  EXPECT_EQ(VQFileInfo::getFiles(home() + "/a"),
            QStringList({home() + "/a/.hidden", home() + "/a/file", home() + "/a/z.txt"}));
  EXPECT_EQ(VQFileInfo::getFileSize(home() + "/a/z.txt"), 5);
  // A missing file and a folder both report 0, so a size of 0 does not prove that an empty file
  // exists.
  EXPECT_EQ(VQFileInfo::getFileSize(home() + "/a/missing"), 0);
  EXPECT_EQ(VQFileInfo::getFileSize(home() + "/a/b"), 0);
  EXPECT_TRUE(VQFileInfo::getFiles(home() + "/nowhere").isEmpty());
}

TEST(FileInfo, DeleteBelowAFolderRemovesFilesAtEveryDepthAndKeepsFolders) {
  const QString root = home() + "/tmp/1001";
  touch(root + "/a.amr");
  touch(root + "/sub/deeper/b.jpg");
  touch(root + "/sub/.c");
  VQFileInfo::deleleFileAndDir(root);
  EXPECT_TRUE(VQFileInfo::getFilesName(root).isEmpty());
  EXPECT_TRUE(VQFileInfo::getFilesName(root + "/sub").isEmpty());
  EXPECT_TRUE(QFileInfo(root + "/sub/deeper").isDir());
}

TEST(FileInfo, DeleteBelowAFolderNeverLeavesTheDataFolder) {
  // A folder outside the data folder, reached directly, through "..", or through a link inside.
  const QString outside = outsideFolder();
  touch(outside + "/precious");
  touch(outside + "/sub/precious");
  VQFileInfo::deleleFileAndDir(outside);
  // tmp has to exist, because the system resolves ".." only through folders that are there.
  QDir().mkpath(home() + "/tmp");
  // The path starts with home() as text, so a plain prefix comparison would accept it. Surplus
  // ".." steps stop at the root, after which the absolute outside path follows.
  VQFileInfo::deleleFileAndDir(home() + "/tmp/../../../../../../../../../../.." + outside);
  const QString inside = home() + "/tmp/1001";
  touch(inside + "/mine");
  ASSERT_TRUE(QFile::link(outside, inside + "/link"));
  // Two cases: the first link is met while walking a folder, this one is itself the folder passed
  // in.
  ASSERT_TRUE(QFile::link(outside, home() + "/tmp/dirlink"));
  VQFileInfo::deleleFileAndDir(inside);
  VQFileInfo::deleleFileAndDir(home() + "/tmp/dirlink");
  EXPECT_TRUE(QFile::exists(outside + "/precious"));
  EXPECT_TRUE(QFile::exists(outside + "/sub/precious"));
  EXPECT_FALSE(QFile::exists(inside + "/mine"));
  // isSymLink looks at the link itself, whereas exists would follow it to the target. The link is
  // removed as an entry and its target is kept.
  EXPECT_FALSE(QFileInfo(inside + "/link").isSymLink());
}

TEST(FileInfo, DeleteBelowAFolderDoesNotRunTheEventLoop) {
  const QString root = home() + "/tmp/1001";
  for (int i = 0; i < 5; ++i) touch(root + QString("/f%1").arg(i));
  bool ran = false;
  // The queued call waits until events are processed, so ran would turn true during the deletion
  // if that pumped the event loop.
  QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
  VQFileInfo::deleleFileAndDir(root);
  EXPECT_FALSE(ran);
  // Delivering the event proves that it really was pending, and it must happen while ran, captured
  // by reference, is still alive.
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
}

TEST(FileInfo, SmartFtpAddress) {
  struct Case {
    QString text;
    QString expected;  // empty: no address
  } cases[] = {
      {"  files.example/pub  ", "ftp://files.example/pub"},
      {"FTP://files.example/a", "FTP://files.example/a"},
      {"ftp://u@h/x", "ftp://u@h/x"},
      {"http://files.example/", ""},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const QUrl url = VQFileInfo::smartURLForString(c.text);
    if (c.expected.isEmpty())
      EXPECT_FALSE(url.isValid()) << c.text.toStdString();
    else
      EXPECT_EQ(url.toString(), QUrl(c.expected).toString()) << c.text.toStdString();
  }
  EXPECT_EQ(VQFileInfo::getFTPStreamSize(nullptr), 0);
}

TEST(ChatCache, FoldersAreMadeWhenAskedFor) {
  signIn("1001");
  auto& cache = ChatCacheFileUtil::sharedInstance();
  const QString root = home() + "/Documents/1001/";
  EXPECT_EQ(cache.userDocPath(), root);
  EXPECT_TRUE(QFileInfo(root).isDir());
  // Type 1 selects the voice folder and 2 the image folder; other values, here 0 and 9, give the
  // conversation folder itself.
  const std::pair<int, const char*> types[] = {{1, "chatLog/77/voice/"}, {2, "chatLog/77/image/"},
                                               {0, "chatLog/77/"}, {9, "chatLog/77/"}};
  for (const auto& [type, tail] : types) {
    const QString path = cache.chatCachePathWithFriendId("77", type);
    EXPECT_EQ(path, root + tail) << type;
    EXPECT_TRUE(QFileInfo(path).isDir()) << type;
  }
  for (const QString& bad : {QString(".."), QString("a/../.."), QString(""), QString(".")})
    EXPECT_TRUE(cache.chatCachePathWithFriendId(bad, 1).isNull()) << bad.toStdString();
}

TEST(ChatCache, DeletionsStayInsideTheUsersCache) {
  signIn("1001");
  auto& cache = ChatCacheFileUtil::sharedInstance();
  touch(cache.chatCachePathWithFriendId("77", 1) + "v.amr");
  touch(cache.chatCachePathWithFriendId("88", 2) + "i.jpg");
  touch(home() + "/Documents/1001/keep.txt");
  touch(home() + "/Documents/other.txt");

  // Seen from chatLog, ".." would be the user's whole folder with keep.txt in it, and an empty id
  // would be chatLog itself, so both must be refused.
  cache.deleteFriendChatCacheWithFriendId("..");
  cache.deleteFriendChatCacheWithFriendId("");
  EXPECT_TRUE(QFile::exists(home() + "/Documents/1001/keep.txt"));
  EXPECT_TRUE(QFile::exists(home() + "/Documents/other.txt"));

  // A conversation folder replaced by a link out of the cache: only the link goes.
  const QString outside = outsideFolder();
  touch(outside + "/precious");
  // QFile::link does not create parent folders; chatLog exists because the cache paths were
  // requested above.
  ASSERT_TRUE(QFile::link(outside, home() + "/Documents/1001/chatLog/99"));
  cache.deleteFriendChatCacheWithFriendId("99");
  EXPECT_TRUE(QFile::exists(outside + "/precious"));
  EXPECT_FALSE(QFileInfo(home() + "/Documents/1001/chatLog/99").isSymLink());

  cache.deleteFriendChatCacheWithFriendId("77");
  EXPECT_FALSE(QFileInfo::exists(home() + "/Documents/1001/chatLog/77"));
  EXPECT_TRUE(QFile::exists(home() + "/Documents/1001/chatLog/88/image/i.jpg"));
  cache.deleteAllFriendChatDoc();
  EXPECT_FALSE(QFileInfo::exists(home() + "/Documents/1001/chatLog"));
  EXPECT_TRUE(QFile::exists(home() + "/Documents/1001/keep.txt"));
}

TEST(ChatCache, DeleteWithContentPath) {
  auto& cache = ChatCacheFileUtil::sharedInstance();
  // A file that is already gone counts as success.
  EXPECT_TRUE(cache.deleteWithContentPath(home() + "/missing.wav"));
  touch(home() + "/rec.wav");
  EXPECT_TRUE(cache.deleteWithContentPath(home() + "/rec.wav"));
  EXPECT_FALSE(QFile::exists(home() + "/rec.wav"));
  // A folder is not a file: the removal fails and says so.
  QDir().mkpath(home() + "/afolder/x");
  EXPECT_FALSE(cache.deleteWithContentPath(home() + "/afolder"));
  EXPECT_TRUE(QFileInfo(home() + "/afolder/x").isDir());
}
