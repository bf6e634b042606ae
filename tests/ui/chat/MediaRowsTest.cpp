// Pictures, first frames and clips of the rows, fetched from the fake API; and the picture of
// every row kind.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QThreadPool>

#include "ChatFixture.h"
#include "VQChatBubble.h"
#include "ScriptedVoicePlayer.h"
#include "VQFileLayout.h"
#include "VQImageCell.h"
#include "VQImageView.h"
#include "VQNotificationNames.h"
#include "VQVideoCell.h"
#include "VQVoiceCell.h"
#include "VideoClip.h"

namespace {
// Shows chat rows over a fake API and checks where their pictures, first frames and clips come
// from, and what is never asked for. A test puts bytes on the fake server or in the user's
// attachment folder, shows a message that names them, and reads the row's image view, which holds
// the placeholder until a picture has been fetched and decoded. As that happens later, the tests
// wait for a colour, a size or an idle cache before judging, and use the fake's request log to
// prove that nothing else was fetched.
QByteArray png(const QColor& color, const QSize& size = QSize(40, 30)) { return pngBytes(color, size); }
// The test pictures are of one solid colour, so a single pixel tells them apart whatever size they
// were scaled to.
QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }
}  // namespace

class MediaRows : public ChatFixture {
 protected:
  // storeFile gives a path relative to the media address, so the two joined are what a message
  // would carry.
  QString served(const QString& name, const QByteArray& data, const QString& type) {
    return api.mediaUrl() + api.model().storeFile(name, data, type);
  }
  // A file in the signed-in user's attachment folder.
  QString attachment(const QString& name, const QByteArray& data) {
    const QString folder = VQFileLayout::userTmpFolder();
    QDir().mkpath(folder);
    // The name is appended directly, so the folder path has to end in a slash.
    QFile f(folder + name);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return f.fileName();
  }
};

TEST_F(MediaRows, AReceivedImageShowsThePlaceholderUntilItsDownloadThenThePicture) {
  const QString url = served("a.png", png(Qt::blue), "image/png");
  NotificationSpy spy({VQNote::kCellImageNotifaction});
  auto m = message(2, false, false, false, url);
  auto* cell = static_cast<VQImageCell*>(show(m));
  // Read before any event is processed, so no download can have landed yet.
  EXPECT_EQ(cell->contentImage()->image(), VQImageCell::placeholder());
  ASSERT_TRUE(waitFor([&] { return centre(cell->contentImage()->image()) == QColor(Qt::blue); }));
  // Showing a picture posts nothing.
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(MediaRows, ImagesComeOnlyFromWebAddressesOrTheOwnAttachmentFolder) {
  // A local file a peer names is never read, nor is an own file outside the attachment folder.
  const QString outside = QDir::tempPath() + "/vq-outside.png";
  // Clears what an earlier run may have left behind.
  QFile::remove(outside);
  {
    // The inner scope closes the file, so its bytes are on disk before a row could try to read it.
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png(Qt::red));
  }
  const QString inside = attachment("mine.png", png(Qt::green));
  // For a peer's message the content is the address to load; for an own one the file name is the
  // local path. The fourth case gives a peer the very path that works for the user in the last, so
  // it is the sender that makes the difference.
  struct Case {
    const char* name;
    bool own;
    QString content, fileName;
    QColor shown;  // invalid: the placeholder
  } cases[] = {
      {"peer file url", false, QUrl::fromLocalFile(outside).toString(), QString(), QColor()},
      {"peer plain path", false, outside, QString(), QColor()},
      {"peer path with http in it", false, outside + "?http://x", QString(), QColor()},
      {"peer own-folder path", false, inside, inside, QColor()},
      {"own outside folder", true, QStringLiteral("0123abcd"), outside, QColor()},
      {"own through a link out", true, QStringLiteral("key"), VQFileLayout::userTmpFolder() + "../../" + QFileInfo(outside).fileName(), QColor()},
      {"own inside folder", true, QStringLiteral("0123abcd"), inside, QColor(Qt::green)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = message(2, c.own, false, false, c.content);
    m->setFileName(c.fileName);
    auto* cell = static_cast<VQImageCell*>(show(m));
    // An idle cache means that no picture can still arrive after the check below.
    ASSERT_TRUE(waitFor([&] { return images->downloadsInFlight() == 0; }));
    if (c.shown.isValid())
      EXPECT_EQ(centre(cell->contentImage()->image()), c.shown);
    else
      EXPECT_EQ(cell->contentImage()->image(), VQImageCell::placeholder());
  }
  int fetched = 0;
  // Each comparison adds 0 or 1. Avatars are left out, since a row fetches its sender's whatever
  // its content is.
  for (const auto& r : api.requests()) fetched += !r.path.startsWith(QLatin1String("avatar"));
  EXPECT_EQ(fetched, 0) << "nothing but avatars was fetched";
}

TEST_F(MediaRows, PicturesAndVideosComeOnlyFromTheFileServerFolderAfterItsPathIsNormalised) {
  // The fake's file server is a folder beside its API, on the same host and port.
  for (const QString& address : api.addressesOutsideMedia()) {
    SCOPED_TRACE(address.toStdString());
    auto* image = static_cast<VQImageCell*>(show(message(VQMessageType::kImage, false, false, false, address)));
    // This only shows that nothing was there at once; that no request followed is proved from the
    // log at the end.
    EXPECT_EQ(image->contentImage()->image(), VQImageCell::placeholder());
    auto* video = static_cast<VQVideoCell*>(show(message(VQMessageType::kVideo, false, false, false, address), 1));
    EXPECT_EQ(video->contentImage()->image(), VQImageCell::placeholder());
  }
  // A path that stays inside the folder is fetched in its normalised form; once its picture is
  // shown, every earlier row has had its chance to ask.
  const QString inside = served("in.png", png(Qt::blue), "image/png");
  // Puts a detour after the folder's address: "x/./../" goes into x and back out, so the
  // normalised path is that of the stored file.
  const QString dotted = api.mediaUrl() + "x/./../" + inside.mid(api.mediaUrl().size());
  auto* cell = static_cast<VQImageCell*>(show(message(VQMessageType::kImage, false, false, false, dotted), 2));
  ASSERT_TRUE(waitFor([&] { return centre(cell->contentImage()->image()) == QColor(Qt::blue); }));
  // Both the cache and the global thread pool must be idle before the log is read, or a request
  // still under way would be missed.
  ASSERT_TRUE(waitFor([&] { return images->downloadsInFlight() == 0 && QThreadPool::globalInstance()->activeThreadCount() == 0; }));
  for (const FakeApiRequest& r : api.requests()) {
    EXPECT_EQ(r.base, "media") << r.path.toStdString();
    // The dots must be gone before the request is sent, not left for the server to resolve.
    EXPECT_FALSE(r.path.contains("..")) << r.path.toStdString();
  }
}

TEST_F(MediaRows, ACardAvatarIsFetchedOnlyForAUserIdOfDigits) {
  // Plain and percent-encoded climbs, a query, a fragment, a sign, an exponent, blanks and a
  // newline. The last one is made of full-width digits, which Unicode counts as digits though they
  // are not 0 to 9.
  const char* const hostile[] = {
      "../../../api/user/login?x=", "%2e%2e/%2e%2e/%2e%2e/api/user/login?x=", "100003/../../../../api/user/login?x=",
      "100003?x=", "100003#", "-100003", "1e6", " 100003", "100003\n", "０１２３４５６７",
  };
  for (const char* id : hostile) {
    SCOPED_TRACE(id);
    auto m = message(VQMessageType::kCard, false, false, false, QStringLiteral("Carol"));
    m->setObjectId(QString::fromUtf8(id));
    show(m);
  }
  // A good id shown last: once its avatar has been asked for, the rows before it have had their
  // turn.
  auto carol = message(VQMessageType::kCard, false, false, false, QStringLiteral("Carol"));
  carol->setObjectId(QStringLiteral("100003"));
  show(carol);
  ASSERT_TRUE(api.waitForRequests("avatar/t/3/100003.jpg"));
  ASSERT_TRUE(waitFor([&] { return images->downloadsInFlight() == 0; }));
  // Anchored at both ends, so a path that merely contains a good avatar path does not match.
  static const QRegularExpression avatar(QStringLiteral("\\Aavatar/t/[0-9]+/[0-9]+\\.jpg\\z"));
  for (const FakeApiRequest& r : api.requests()) {
    EXPECT_EQ(r.base, "media") << r.path.toStdString();
    EXPECT_TRUE(avatar.match(r.path).hasMatch() && r.query.isEmpty()) << r.path.toStdString() << "?" << r.query.toStdString();
  }
}

TEST_F(MediaRows, PicturesAreDecodedAtTheSizeTheRowShowsThem) {
  // Cheap on the wire, 12 MB each once decoded in full.
  const QSize large(2000, 1500);
  const QByteArray picture = png(Qt::blue, large);
  // The same large picture is served as an avatar, so that the smaller avatar size is tested as
  // well.
  api.script(QStringLiteral("avatar/t/2/100002.jpg"), FakeApiScript::raw(picture, "image/png"));
  auto received = static_cast<VQImageCell*>(show(message(VQMessageType::kImage, false, false, false, served("big.png", picture, "image/png"))));
  auto own = message(VQMessageType::kImage, true, false, false, QStringLiteral("0123abcd"));
  own->setFileName(attachment("big.png", picture));
  auto* mine = static_cast<VQImageCell*>(show(own, 1));
  // The largest size of the same 4:3 shape that fits the row's box; a picture decoded in full
  // would still be 2000 by 1500.
  const QSize row = large.scaled(VQMediaCell::kWidth, VQMediaCell::kHeight, Qt::KeepAspectRatio);
  ASSERT_TRUE(waitFor([&] { return centre(received->contentImage()->image()) == QColor(Qt::blue); }));
  EXPECT_EQ(received->contentImage()->image().size(), row);
  EXPECT_EQ(mine->contentImage()->image().size(), row);
  // The sender's avatar beside the row.
  const QSize avatar = large.scaled(VQImageCache::kViewSide, VQImageCache::kViewSide, Qt::KeepAspectRatio);
  ASSERT_TRUE(waitFor([&] { return received->headImage()->image().size() == avatar; }));
  EXPECT_EQ(centre(received->headImage()->image()), QColor(Qt::blue));
}

TEST_F(MediaRows, ALateDownloadDoesNotLandOnARowReusedForAnotherMessage) {
  const QString slow = served("slow.png", png(Qt::red), "image/png");
  // The answer is kept back until releaseHeld() is called, so the test decides when the download
  // ends.
  FakeApiScript held = FakeApiScript::modelAfter(-1);
  api.script(api.model().storeFile("unused", {}, {}), held);  // keep the script table non-empty
  // Scripts are keyed by the path below the media folder, so the leading part is cut off.
  api.script(QUrl(slow).path().mid(QStringLiteral("/media/").size()), held);
  auto first = message(2, false, false, false, slow);
  auto* cell = static_cast<VQImageCell*>(show(first));
  // The request has to be at the server before the row is reused; otherwise there would be no late
  // answer to test.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  auto second = message(2, true, false, false, QStringLiteral("key"));
  second->setFileName(attachment("b.png", png(Qt::green)));
  // Fills the same cell with another message, as a list does when it recycles rows.
  VQChatRows::fill(cell, host.get(), 1, second);
  api.releaseHeld();
  // The cache's count holds a download until its picture is decoded and handed on.
  ASSERT_TRUE(waitFor([&] { return images->downloadsInFlight() == 0; }));
  // Red here would mean that the first message's picture landed on the second's row.
  EXPECT_EQ(centre(cell->contentImage()->image()), QColor(Qt::green));
}

TEST_F(MediaRows, AVideoShowsItsFirstFrameWhenItArrivesAndPlayingSendsOneReadNotice) {
  const QString clipPath = QDir::tempPath() + "/vq-clip.mp4";
  VideoClip clip;
  ASSERT_TRUE(clip.write(clipPath));
  QFile f(clipPath);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString url = served("clip.mp4", f.readAll(), "video/mp4");
  NotificationSpy spy({VQNote::kCellVideoNotifaction});
  auto m = message(6, false, false, false, url);
  m->setIsRead(false);
  auto* cell = static_cast<VQVideoCell*>(show(m));
  EXPECT_EQ(cell->contentImage()->image(), VQImageCell::placeholder()) << "nothing waits for the network";
  // The frame keeps the clip's own size, which tells it from the placeholder. Decoding a video
  // takes longer than a picture, hence the longer limit.
  ASSERT_TRUE(waitFor([&] { return cell->contentImage()->image().size() == QSize(VideoClip::kWidth, VideoClip::kHeight); }, 20000));

  click(cell->bubbleBg());
  EXPECT_EQ(spy.count(), 0) << "the bubble of a video does nothing";
  // Both clicks ask for playback, but the first marks the message as read, so there are two
  // notifications and a single notice.
  click(cell->playBtn());
  click(cell->playBtn());
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.objects<VQMessagePtr>(VQNote::kCellVideoNotifaction).front(), m);
  EXPECT_EQ(sender.readNotices(), 1);
  EXPECT_TRUE(m->isRead().value_or(false));
  // The notice names the message that was played by carrying its id as content.
  EXPECT_EQ(sender.sent.front().first->content(), m->messageId());
}

TEST_F(MediaRows, VoiceBubblesGrowWithTheClipAndPlayingSendsOneNoticeAndEndsWithTheRow) {
  // 70 points and 10 more for each second, up to 200: 5 seconds give 120, 13 reach 200 exactly and
  // 20 stay there. A missing length counts as 0.
  const std::pair<std::optional<qint64>, int> widths[] = {{0, 70}, {5, 120}, {13, 200}, {20, 200}, {std::nullopt, 70}};
  for (const auto& [len, width] : widths) EXPECT_EQ(VQVoiceCell::bubbleWidth(len), width);

  // Set before the row is shown, so that the player the row makes is the scripted one.
  VQChatVoicePlayer::setMaker([](QWidget* bubble) { return std::make_unique<ScriptedVoicePlayer>(bubble); });
  NotificationSpy spy({VQNote::kCellVoiceStartNotifaction});
  auto m = message(3, false, true, false, served("v.amr", "#!AMR\n", "audio/amr"));
  m->setIsRead(false);
  m->setTimeLen(2);
  m->setShowRead(false);
  auto* cell = static_cast<VQVoiceCell*>(show(m));
  ASSERT_TRUE(cell->readImage());
  EXPECT_TRUE(cell->readImage()->isVisibleTo(cell));
  auto* player = dynamic_cast<ScriptedVoicePlayer*>(cell->audioPlayer());
  ASSERT_TRUE(player);
  EXPECT_EQ(player->audioFile(), m->content());
  EXPECT_EQ(player->geometry(), cell->bubbleBg()->rect()) << "the player covers the bubble";
  click(player);
  ASSERT_TRUE(waitFor([&] { return !cell->readImage()->isVisibleTo(cell); }));
  EXPECT_EQ(sender.readNotices(), 1) << "a voice notice goes out in a room too";
  // Moves the scripted clock 3 seconds on, past the end of the 2-second clip, without real
  // waiting.
  scheduler.advance(3000);
  ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
  EXPECT_EQ(spy.objects<VQVoiceCell*>(VQNote::kCellVoiceStartNotifaction).front(), cell);
  click(player);
  // Without this the check below would pass simply because the click had not been handled yet.
  QCoreApplication::processEvents();  // what the click posted has run
  EXPECT_EQ(sender.readNotices(), 1) << "opening it again sends nothing";

  // An own clip plays its local file while it is there, else its address.
  auto own = message(3, true, false, false, QStringLiteral("http://127.0.0.1:1/v.amr"));
  own->setFileName(attachment("rec.amr", "#!AMR\n"));
  auto* mine = static_cast<VQVoiceCell*>(show(own));
  // Compared in canonical form, because the row resolves links in the path and the folder may lie
  // behind one.
  EXPECT_EQ(dynamic_cast<ScriptedVoicePlayer*>(mine->audioPlayer())->audioFile(), QFileInfo(own->fileName()).canonicalFilePath());
  QFile::remove(own->fileName());
  // The file is looked for each time the row is filled, so a refill after the removal falls back
  // to the address.
  VQChatRows::fill(mine, host.get(), 0, own);
  EXPECT_EQ(dynamic_cast<ScriptedVoicePlayer*>(mine->audioPlayer())->audioFile(), own->content());
}

TEST_F(MediaRows, EveryRowKindRendersOwnAndOtherWithAndWithoutTimeHeader) {
  api.model().setAvatar(kBob, png(QColor(255, 170, 60), QSize(60, 60)));
  api.model().setAvatar(kMe, png(QColor(80, 160, 255), QSize(60, 60)));
  const QString picture = served("p.png", png(QColor(120, 200, 120), QSize(160, 220)), "image/png");
  // One entry for each row to be drawn; the last type has no row of its own and shows what such a
  // message looks like.
  struct Kind {
    int type;
    QString content;
  } kinds[] = {
      {1, QStringLiteral("你好 [smile] hello [thumbsup][heart] a longer line of text that wraps "
                         "inside the bubble <b>not bold</b>")},
      {10, QStringLiteral("你已添加了Bob，现在可以开始聊天了")},
      {104, QStringLiteral("语音通话 时长 12 秒")},
      {113, QStringLiteral("已取消视频通话")},
      {2, picture},
      {6, QStringLiteral("http://127.0.0.1:1/none.mp4")},
      {3, QStringLiteral("http://127.0.0.1:1/v.amr")},
      {9, QStringLiteral("http://127.0.0.1:1/f")},
      {8, QStringLiteral("Alice")},
      {4, QStringLiteral("no row kind")},
  };
  // The name becomes part of the picture's file name. The send state is 1 for a delivered message
  // and -2 for a failed one.
  struct Variant {
    const char* name;
    bool own, room, header;
    int isSend;
  } variants[] = {
      {"other", false, false, false, 1},
      {"other-room-header", false, true, true, 1},
      {"own-delivered", true, false, false, 1},
      {"own-failed-header", true, false, true, -2},
  };
  const int width = 520;
  QList<QImage> columns;
  for (const auto& v : variants) {
    for (const auto& k : kinds) {
      auto m = message(k.type, v.own, v.room, v.header, k.content);
      m->setIsSend(v.isSend);
      // Only the user's own file message is shown as read; the other rows keep their unread look.
      m->setIsRead(k.type == 9 && v.own);
      m->setTimeLen(6);
      m->setFileName(QStringLiteral("/home/bob/文档/季度报告-最终版-2024.pdf"));
      m->setObjectId(QString::number(kBob));
      VQBaseChatCell* cell = show(m, 0, width);
      // Gives the row an opaque light background of its own, so the saved picture does not depend
      // on the system's colours.
      cell->setAutoFillBackground(true);
      QPalette pal = cell->palette();
      pal.setColor(QPalette::Window, QColor(245, 245, 245));
      cell->setPalette(pal);
    }
    // Every picture is decoded and handed on once the cache holds no download.
    ASSERT_TRUE(waitFor([&] { return images->downloadsInFlight() == 0; }));
    QCoreApplication::processEvents();  // the layouts the rows asked for
    int total = 0;
    QList<QImage> pictures;
    for (int i = 0; i < int(std::size(kinds)); ++i) {
      // The fixture's list keeps the rows of earlier variants too, so this counts back from its
      // end: with 10 kinds, the second variant has 20 rows and starts at index 10.
      QWidget* row = rows[rows.size() - std::size(kinds) + i];
      const QImage shot = row->grab().toImage();
      ASSERT_FALSE(shot.isNull());
      pictures << shot;
      // The 4 points are the gap between rows. The drawing loop below has to step by the same
      // amount, or the last rows would run off the image.
      total += shot.height() + 4;
    }
    QImage column(width, total, QImage::Format_RGB32);
    column.fill(Qt::darkGray);
    QPainter p(&column);
    int y = 0;
    for (const QImage& shot : pictures) {
      p.drawImage(0, y, shot);
      y += shot.height() + 4;
    }
    // The painter must let go of the image before it is saved and copied into the list.
    p.end();
    save(column, QStringLiteral("rows-%1.png").arg(v.name));
    columns << column;
  }
  // Rows differ in height between variants, so the sheet is as tall as the tallest column.
  int h = 0;
  for (const QImage& c : columns) h = qMax(h, c.height());
  // Four columns of 520 with three gaps of 8 make 2104 points. Column i starts at i times 528, so
  // the last runs from 1584 to exactly that edge.
  QImage sheet(width * int(columns.size()) + 8 * int(columns.size() - 1), h, QImage::Format_RGB32);
  sheet.fill(Qt::black);
  QPainter p(&sheet);
  for (int i = 0; i < columns.size(); ++i) p.drawImage(i * (width + 8), 0, columns[i]);
  p.end();
  const QString path = save(sheet, QStringLiteral("rows-all.png"));
  EXPECT_TRUE(QFileInfo::exists(path));
}
