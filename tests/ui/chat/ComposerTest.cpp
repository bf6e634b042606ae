// The composer: the face panel and the faces in the composer, the plain text with tags, dropped
// and picked files with upload-then-send, the upload answers, failures and re-upload; and a
// picture of the face panel over a conversation.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include "EmojiTextAttachment.h"
#include "FaceViewController.h"
#include "VQFileLayout.h"
#include "VQImageCell.h"
#include "PaneFixture.h"
#include "VQFaceList.h"
#include "VQImageView.h"
#include "VQPageControl.h"
#include "WNChatInputView.h"

namespace {
// Builds n rows for a face list. The picture number wraps at 100 and is padded to three digits, so
// rows 0 and 100 both use f000.png, while the English and Chinese labels keep the full number and
// stay unique.
std::shared_ptr<VQFaceList> faces(int n) {
  QList<QVariantMap> rows;
  for (int i = 0; i < n; ++i)
    rows << QVariantMap{{"filename", QStringLiteral("f%1.png").arg(i % 100, 3, 10, QLatin1Char('0'))},
                        {"english", QStringLiteral("face%1").arg(i)},
                        {"chinese", QStringLiteral("脸%1").arg(i)}};
  return std::make_shared<VQFaceList>(rows, QStringLiteral("en-US"));
}
}  // namespace

TEST(FacePanel, PagesHoldTwentyFourFacesInSixColumnsAndFourRows) {
  // The page count is the face count divided by 24 and rounded up: 24 faces still fit one page,
  // the 25th opens a second, and an empty list has no page and no dot at all.
  const std::pair<int, int> cases[] = {{0, 0}, {18, 1}, {24, 1}, {25, 2}, {36, 2}};
  for (const auto& [count, pages] : cases) {
    SCOPED_TRACE(count);
    // The panel takes no list as an argument, so the shared list has to be in place before the
    // panel is built. Each case replaces the list of the case before.
    VQFaceList::setShared(faces(count));
    FaceViewController panel;
    panel.resize(800, 600);
    panel.view();
    EXPECT_EQ(panel.pageCount(), pages);
    EXPECT_EQ(panel.pageControl()->num(), pages);
    EXPECT_EQ(panel.pageControl()->btnArray().size(), pages);
    ASSERT_EQ(panel.faceButtons().size(), count);
    // Buttons 0, 5 and 6 are looked up by index, so the empty list must skip this. Columns are 47
    // apart and rows 50 apart: button 5 ends the first row at x = 16 + 235 = 251, and button 6
    // goes back to x = 16 at y = 8 + 50 = 58.
    if (count >= 7) {
      EXPECT_EQ(panel.faceButtons()[0]->geometry(), QRect(16, 8, 32, 32));
      EXPECT_EQ(panel.faceButtons()[5]->geometry(), QRect(16 + 5 * 47, 8, 32, 32));
      EXPECT_EQ(panel.faceButtons()[6]->geometry(), QRect(16, 58, 32, 32));
    }
    // Geometry is measured across the whole strip of pages, not within one page. With pages 300
    // wide, the 25th face has the first face's place moved right by 300.
    if (count == 25) {
      EXPECT_EQ(panel.faceButtons()[24]->geometry(), QRect(300 + 16, 8, 32, 32));
    }
  }
  // The shared list outlives this test, so it is cleared to keep these made-up faces out of the
  // tests that run later.
  VQFaceList::setShared(nullptr);
}

// A text document holds each inline picture as one U+FFFC character. The plain text must swap that
// character for the tag when the picture is a face and leave it alone for any other picture.
TEST(ComposerText, FacesBecomeTheirTagsAndOtherPicturesStayReplacementCharacters) {
  QTextDocument doc;
  QTextCursor c(&doc);
  c.insertText("word");
  EmojiTextAttachment::insert(c, "f000.png", "[smile]");
  c.insertText("word");
  EXPECT_EQ(EmojiTextAttachment::getPlainString(doc), "word[smile]word");
  // The same face twice in a row matters: Qt joins neighbouring characters of equal format into
  // one fragment, so a reader that wrote one tag per fragment would lose the second [grin].
  EmojiTextAttachment::insert(c, "f001.png", "[grin]");
  EmojiTextAttachment::insert(c, "f001.png", "[grin]");
  QTextImageFormat other;
  other.setName("other.png");
  c.insertImage(other);
  c.insertText("\nnext line");
  EXPECT_EQ(EmojiTextAttachment::getPlainString(doc),
            QStringLiteral("word[smile]word[grin][grin]") + QChar(0xFFFC) + "\nnext line");
}

// A page dot is 5 x 5 inside its 15 x 15 cell: a click anywhere in the cell, the dot itself
// included, turns to that page.
TEST(ComposerText, APageDotsWholeCellTurnsThePage) {
  VQPageControl control;
  control.resize(200, 30);
  std::vector<int> chosen;
  control.pageControlSelectIndex = [&](VQPageControl*, int index) { chosen.push_back(index); };
  control.setNum(4);
  control.show();
  // The clicks below go to the native window, so it has to exist and be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
  // Through the window, as a pointer does, so that the widget under the point takes the click.
  for (const QPoint at : {QPoint(7, 7), QPoint(1, 1), QPoint(13, 13)}) {
    QTest::mouseClick(control.windowHandle(), Qt::LeftButton, {}, control.cells()[2]->mapTo(&control, at));
  }
  EXPECT_EQ(chosen, (std::vector<int>{2, 2, 2})) << "the centre (the dot), a corner and the other corner";
  EXPECT_EQ(control.dotColor(2), VQPageControl::kGrey);
}

// Left to itself, QTextEdit puts the line separator U+2028 into the document for Shift+Return. The
// text that is sent must carry an ordinary newline instead.
TEST(ComposerText, ShiftReturnBreaksTheLineWithANewlineCharacter) {
  WNChatInputView input;
  input.resize(400, 120);
  input.show();
  QTest::keyClicks(input.textView(), QStringLiteral("one"));
  QTest::keyClick(input.textView(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(input.textView(), QStringLiteral("two"));
  EXPECT_EQ(EmojiTextAttachment::getPlainString(*input.textView()->document()), QStringLiteral("one\ntwo"));
}

// Adds to the pane fixture a friend to write to and a scratch folder for files. The tests drop,
// paste or pick something, look at the row that appears in the pane, then wait for the upload
// answer and look at what reached the sender.
class Composer : public Pane {
 protected:
  void SetUp() override {
    Pane::SetUp();
    api.model().makeFriends(kMe, kBob);
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder. Removing the folder first clears leftovers of a process that had the same id.
    dir = QDir::tempPath() + QStringLiteral("/vq-drop-%1").arg(QCoreApplication::applicationPid());
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
  }
  void TearDown() override {
    QDir(dir).removeRecursively();
    Pane::TearDown();
  }
  // Writes data under name in the scratch folder and returns the full path. The local QFile closes
  // when the function returns, so the bytes are on disk before the caller uses the path. An
  // existing file of that name is overwritten.
  QString file(const QString& name, const QByteArray& data) {
    QFile f(dir + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return f.fileName();
  }
  // Drops urls on the composer area as a person would.
  void drop(const QList<QUrl>& urls) {
    // Drag events only point to the mime data and do not own it, so it must outlive both of them
    // and is deleted here. sendEvent returns after the handler has run, which is why the tests can
    // look at the rows right after a drop.
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    QWidget* area = pane->bottomView();
    QDragEnterEvent enter(area->rect().center(), Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(area, &enter);
    QDropEvent dropped(area->rect().center(), Qt::CopyAction | Qt::LinkAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(area, &dropped);
    delete mime;
  }
  // Returns what went to the sender except read notices, in sending order. That is the order in
  // which uploads were answered and can differ from the order of the rows. Texts are included,
  // which the offline test needs.
  std::vector<VQMessagePtr> sentMedia() const {
    std::vector<VQMessagePtr> out;
    for (const auto& s : sender.sent)
      if (s.first->type() != VQMessageType::kRead) out.push_back(s.first);
    return out;
  }
  QString dir;
};

TEST_F(Composer, DroppedFilesAreStoredAtOnceInDropOrderAndEachSentAfterItsUpload) {
  open(person(kBob, "Bob"));
  const QString jpg = file("photo.jpg", pngBytes(Qt::red, QSize(30, 20)));
  // The name's ending decides the type, not the bytes: photo.jpg and SHOUT.JPG both hold PNG data,
  // yet only the first becomes a picture. The last two entries must produce no row at all.
  const QList<QUrl> urls = {QUrl::fromLocalFile(jpg),
                            QUrl::fromLocalFile(file("SHOUT.JPG", pngBytes(Qt::blue))),
                            QUrl::fromLocalFile(file("clip.mov", "not really a movie")),
                            QUrl::fromLocalFile(file("clip.mp4", "not really a movie")),
                            QUrl::fromLocalFile(file("报告.pdf", QByteArray(5000, 'x'))),
                            QUrl::fromLocalFile(dir),
                            QUrl(QStringLiteral("http://127.0.0.1:1/etc/passwd"))};
  drop(urls);
  ASSERT_EQ(pane->array().size(), 5u) << "a folder and a web address are no files";
  std::vector<int> types;
  for (const auto& m : pane->array()) types.push_back(m->type());
  EXPECT_EQ(types, (std::vector<int>{2, 9, 9, 6, 9})) << "JPG in capitals and mov are files";
  const VQMessagePtr image = pane->array()[0];
  // For a picture the two location fields carry its width and height in pixels. The sides differ,
  // so a swap would show.
  EXPECT_EQ(image->location_x(), 30);
  EXPECT_EQ(image->location_y(), 20);
  EXPECT_TRUE(image->fileName().startsWith(VQFileLayout::userTmpFolder())) << "the picture's copy";
  EXPECT_EQ(pane->array()[1]->fileName(), urls[1].toLocalFile()) << "files are not copied";
  EXPECT_EQ(image->content().size(), 32) << "the upload key stands as content";
  EXPECT_EQ(pane->array()[4]->fileSize(), 5000);
  EXPECT_TRUE(sentMedia().empty()) << "nothing goes out before its upload answer";
  // Kept now, because the content becomes the media address once the upload is answered, and the
  // key is needed below to find this file's upload.
  const QString key = image->content();

  ASSERT_TRUE(waitFor([&] { return sentMedia().size() == 5; }));
  EXPECT_EQ(api.requestCount("upload/UploadServlet"), 5);
  // Each went when its own answer came; the rows stay in the drop order.
  std::vector<VQMessagePtr> sent;
  // Uploads may be answered in any order, so each row is paired with its sent message by message
  // id. After the loop, sent[i] belongs to row i.
  for (const auto& row : pane->array()) {
    const auto all = sentMedia();
    const auto it = std::find_if(all.begin(), all.end(), [&](const VQMessagePtr& m) { return m->messageId() == row->messageId(); });
    ASSERT_NE(it, all.end());
    sent.push_back(*it);
  }
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_TRUE(sent[i]->content().startsWith(api.mediaUrl()));
    EXPECT_FALSE(sent[i]->fileName().contains('/')) << "peers get the file's name only";
  }
  EXPECT_EQ(sent[0]->fileName(), "photo.jpg");
  EXPECT_EQ(QFileInfo(image->fileName()).fileName(), "photo.jpg") << "the local store keeps the copy's path";
  // The store is read back to see that the finished upload was saved too: the row is marked as
  // uploaded and holds the same address the peer received.
  const auto stored = VQMessageObject::sharedInstance()->fetchMessageListWithUser(QString::number(kBob), 0);
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_TRUE(stored[0]->isUpload().value_or(false));
  EXPECT_EQ(stored[0]->content(), sent[0]->content());
  // Each upload carried its key and the file's extension.
  int named = 0;
  // Among the five uploads exactly one must be named with the picture's key plus .jpg. The file
  // part is tested first because a request may have none.
  for (const auto& r : api.requests("upload/UploadServlet"))
    named += r.filePart() && r.filePart()->fileName == key + QStringLiteral(".jpg");
  EXPECT_EQ(named, 1);
}

TEST_F(Composer, APickedPictureIsCopiedToTheAttachmentFolderAndShowsAtOnceBeforeItsUploadAndAfterARestart) {
  open(person(kBob, "Bob"));
  api.script("upload/UploadServlet", FakeApiScript::modelAfter(-1));  // not delivered yet
  const QString picked = file("photo.jpg", pngBytes(Qt::red, QSize(30, 20)));
  drop({QUrl::fromLocalFile(picked)});
  ASSERT_EQ(pane->array().size(), 1u);
  const VQMessagePtr m = pane->array()[0];
  // The middle pixel is enough to tell the red picture from a grey placeholder, whatever size the
  // cell draws it at.
  const auto centre = [](const QImage& i) { return i.pixelColor(i.width() / 2, i.height() / 2); };
  auto* cell = static_cast<VQImageCell*>(pane->tableView()->viewAtRow(0));
  ASSERT_TRUE(cell);
  EXPECT_EQ(centre(cell->contentImage()->image()), QColor(Qt::red)) << "no grey box while it uploads";
  // The message must point to a copy. The original is removed below, before the row is made again,
  // so a row that still relied on the picked path would have nothing to draw.
  EXPECT_NE(m->fileName(), picked);
  EXPECT_TRUE(QFileInfo::exists(m->fileName()));
  // After a restart the row is made from the store; the picked original may be gone by then.
  QFile::remove(picked);
  const auto stored = VQMessageObject::sharedInstance()->fetchMessageListWithUser(QString::number(kBob), 0);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->fileName(), m->fileName());
  auto* again = static_cast<VQImageCell*>(show(stored[0]));
  EXPECT_EQ(centre(again->contentImage()->image()), QColor(Qt::red));
  // The upload must have reached the server before the release. Released too early, there would be
  // nothing to let go, and the upload would stay held until the wait below gave up.
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return sentMedia().size() == 1; }));
  EXPECT_EQ(sentMedia()[0]->fileName(), "photo.jpg") << "peers still get the picture's own name";
}

TEST_F(Composer, APastedPictureIsWrittenAsAPngAndSentAsAnImageAfterItsUploadAPastedTextStaysText) {
  open(person(kBob, "Bob"));
  // Width and height differ so that mixing them up in the message would fail the checks on 40 and
  // 30.
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::green);
  QApplication::clipboard()->setImage(picture);
  pane->textView()->setFocus();
  QTest::keyClick(pane->textView(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(pane->array().size(), 1u);
  const VQMessagePtr m = pane->array()[0];
  EXPECT_EQ(m->type(), VQMessageType::kImage);
  EXPECT_EQ(m->location_x(), 40);
  EXPECT_EQ(m->location_y(), 30);
  EXPECT_TRUE(m->fileName().startsWith(VQFileLayout::userTmpFolder()));
  EXPECT_EQ(QFileInfo(m->fileName()).suffix(), "png");
  EXPECT_EQ(QImage(m->fileName(), "PNG").pixelColor(5, 5), QColor(Qt::green));
  EXPECT_TRUE(pane->textView()->toPlainText().isEmpty()) << "nothing went into the text";
  ASSERT_TRUE(waitFor([&] { return sentMedia().size() == 1; }));
  // A pasted picture brings no name of its own, so the upload goes out under the name of the file
  // written for it.
  EXPECT_EQ(api.lastRequest("upload/UploadServlet")->filePart()->fileName, QFileInfo(m->fileName()).fileName());
  EXPECT_TRUE(sentMedia()[0]->content().startsWith(api.mediaUrl()));

  // The text menu's Paste takes the same way.
  QApplication::clipboard()->setImage(picture);
  pane->textView()->paste();
  ASSERT_EQ(pane->array().size(), 2u);
  EXPECT_EQ(pane->array()[1]->type(), VQMessageType::kImage);

  // Both picture pastes left the composer empty, so the text must match exactly, and the row count
  // must stay at two.
  QApplication::clipboard()->setText(QStringLiteral("plain words"));
  QTest::keyClick(pane->textView(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(pane->textView()->toPlainText(), "plain words");
  EXPECT_EQ(pane->array().size(), 2u);
}

TEST_F(Composer, ASystemConversationHasNoComposerAndSendsNothing) {
  // The ids on both sides of the limits: 10000 to 10099 have no composer, 10100 has one again, and
  // so has an ordinary user.
  const struct {
    qint64 id;
    bool composes;
  } cases[] = {{10000, false}, {10001, false}, {10099, false}, {10100, true}, {kBob, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    open(person(c.id, QStringLiteral("系统消息")));
    EXPECT_EQ(pane->bottomView()->isVisibleTo(pane), c.composes);
    // QRect's bottom is y + height - 1, so it equals the pane's height - 1 only when the
    // transcript reaches the last pixel row. Comparing with !c.composes tests both directions:
    // with a composer the transcript must stop short of that row.
    EXPECT_EQ(pane->tableView()->geometry().bottom() == pane->height() - 1, !c.composes)
        << "the transcript takes the composer's place";
    if (!c.composes) {
      // Called directly because there is no composer to type in. The send has to end quietly, with
      // neither an alert nor a row.
      pane->sendIt();
      EXPECT_TRUE(alerts.alerts.empty());
      EXPECT_TRUE(pane->array().empty());
    }
  }
}

TEST_F(Composer, TheComposerHasTheKeyboardAfterAFaceAndAfterTheFacePanelClosesItsBackdropClosesIt) {
  open(person(kBob, "Bob"));
  QTextEdit* composer = pane->textView();
  FaceViewController* panel = nullptr;
  // The window's keyboard target: what typed text goes into while the window is active.
  const auto target = [&] { return window->focusWidget(); };
  // Each case starts from here with the panel open and the focus inside it. Without moving the
  // focus away first, the checks would also pass if it had never left the composer.
  const auto openPanel = [&] {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    click(pane->bottomView()->faceBtn());
    panel = FaceViewController::current();
    ASSERT_TRUE(panel && panel->isVisible());
    panel->faceButtons()[0]->setFocus(Qt::MouseFocusReason);  // the keyboard went into the panel
    ASSERT_NE(target(), composer);
  };
  const struct {
    const char* name;
    std::function<void()> close;
  } cases[] = {
      {"a face", [&] { click(panel->faceButtons()[1]); }},
      {"the close button", [&] { click(panel->findChild<QPushButton*>("backBtn")); }},
      {"the backdrop", [&] { QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(3, 3)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPanel();
    c.close();
    EXPECT_FALSE(panel->isVisible());
    // The focus may come back a little after the panel has closed, so this waits for it. The key
    // then goes to whatever holds the focus, not straight to the composer, to show where typing
    // really lands.
    ASSERT_TRUE(waitFor([&] { return target() == composer; }));
    QTest::keyClicks(target(), QStringLiteral("x"));
  }
  // The first case puts in the second face, [grin], and each of the three cases types one x after
  // its close, which gives [grin]xxx.
  EXPECT_EQ(EmojiTextAttachment::getPlainString(*composer->document()), "[grin]xxx") << "typed text goes into it";
  // A click on the panel itself, off its buttons, keeps it open.
  openPanel();
  const QWidget* content = panel->findChild<QWidget*>("contentView");
  // The point is centred across the content box and about five pixels above its lower edge, where
  // no button lies.
  QTest::mouseClick(panel, Qt::LeftButton, {}, content->geometry().center() + QPoint(0, content->height() / 2 - 5));
  EXPECT_TRUE(panel->isVisible());
}

TEST_F(Composer, TheLastNonEmptyListOfTheAnswerCompletesTheMessage) {
  open(person(kBob, "Bob"));
  // All three lists hold an item, and the address from videos is expected although others is
  // written last. QJsonObject keeps its keys sorted, so the order is images, others, videos.
  api.script("upload/UploadServlet",
             FakeApiScript::envelope(1, {}, QJsonObject{
                 {"images", QJsonArray{QJsonObject{{"oFileName", "a.jpg"}, {"oUrl", "http://x/image"}, {"status", 1}}}},
                 {"videos", QJsonArray{QJsonObject{{"oFileName", "b.mp4"}, {"oUrl", "http://x/video"}, {"status", 1}}}},
                 {"others", QJsonArray{QJsonObject{{"oFileName", "c"}, {"oUrl", "http://x/other"}, {"status", 1}}}}}));
  drop({QUrl::fromLocalFile(file("b.mp4", "x"))});
  ASSERT_TRUE(waitFor([&] { return sentMedia().size() == 1; }));
  EXPECT_EQ(sentMedia()[0]->content(), "http://x/video");

  // An empty list must be passed over, not taken as an answer without an item. Here images is
  // empty and videos is absent, so the address comes from others.
  api.script("upload/UploadServlet",
             FakeApiScript::envelope(1, {}, QJsonObject{
                 {"images", QJsonArray{}},
                 {"others", QJsonArray{QJsonObject{{"oFileName", "c"}, {"oUrl", "http://x/other"}, {"status", 1}}}}}));
  drop({QUrl::fromLocalFile(file("c.bin", "x"))});
  ASSERT_TRUE(waitFor([&] { return sentMedia().size() == 2; }));
  EXPECT_EQ(sentMedia()[1]->content(), "http://x/other");
}

TEST_F(Composer, AFailedUploadShowsTheFailedIconAndAClickUploadsTheSameMessageAgain) {
  open(person(kBob, "Bob"));
  struct Case {
    const char* name;
    // The first and third answers carry the same outer code 1 as a successful upload. The failure
    // has to be read from the item: its status is 0, or it is not there.
    FakeApiScript answer;
  } cases[] = {
      {"status 0", FakeApiScript::envelope(1, {}, QJsonObject{{"others", QJsonArray{QJsonObject{{"oFileName", "n"}, {"oUrl", "http://x/n"}, {"status", 0}}}}})},
      {"server error", FakeApiScript::httpStatus(500)},
      {"no item", FakeApiScript::envelope(1, {}, QJsonObject{})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    api.script("upload/UploadServlet", c.answer);
    // Rows and uploads pile up over the cases, so each case counts from where it starts. The row
    // count also gives every file its own name: n0.txt, n1.txt, n2.txt.
    const size_t rows = pane->array().size();
    const int uploads = api.requestCount("upload/UploadServlet");
    drop({QUrl::fromLocalFile(file(QStringLiteral("n%1.txt").arg(rows), "data"))});
    ASSERT_EQ(pane->array().size(), rows + 1);
    const VQMessagePtr m = pane->array().back();
    ASSERT_TRUE(waitFor([&] { return m->isSend() == VQSendState::kFailed; }));
    VQBaseChatCell* cell = pane->tableView()->viewAtRow(int(rows));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->sendFailed()->isVisibleTo(cell));
    EXPECT_TRUE(sentMedia().empty());

    // Without the script the server gives its normal answer again, so the retry can succeed.
    api.clearScript("upload/UploadServlet");
    // After a failure the content is still the upload key. It is read before the click, because
    // the retry must upload under this same key and success then replaces it.
    const QString key = m->content();
    click(cell->sendFailed());
    EXPECT_EQ(m->isSend(), VQSendState::kSending);
    ASSERT_TRUE(waitFor([&] { return sentMedia().size() == 1; }));
    // One upload that failed and one retry. The retry keeps the key and the message id, so it is
    // the same message and not a copy of it.
    EXPECT_EQ(api.requestCount("upload/UploadServlet"), uploads + 2);
    EXPECT_EQ(api.lastRequest("upload/UploadServlet")->filePart()->fileName, key + QStringLiteral(".txt"));
    EXPECT_EQ(sentMedia()[0]->messageId(), m->messageId());
    EXPECT_EQ(pane->array().size(), rows + 1) << "no second row";
    // The next case expects nothing sent until its own retry, so this case's message has to go.
    sender.sent.clear();
  }
}

TEST_F(Composer, PickingAFaceReplacesTheSelectionAndThePanelStartsAgainOnItsFirstPage) {
  seed(8);
  window->setMainStyleMask();
  window->resize(700, 760);
  open(person(kBob, "Bob"));
  QTextEdit* composer = pane->textView();
  composer->setPlainText("hello world");
  QTextCursor c = composer->textCursor();
  // "hello " is six characters long, so positions 6 to 11 select exactly "world", which the face
  // then replaces.
  c.setPosition(6);
  c.setPosition(11, QTextCursor::KeepAnchor);
  composer->setTextCursor(c);
  click(pane->bottomView()->faceBtn());
  FaceViewController* panel = FaceViewController::current();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->geometry(), window->rect()) << "the panel covers the window";
  // The third dot: the grid moves two pages on and that dot alone is grey.
  click(panel->pageControl()->cells()[2]);
  // Each page is 300 wide, so the third page starts at 2 x 300 = 600.
  EXPECT_EQ(panel->scrollView()->horizontalScrollBar()->value(), 600);
  EXPECT_EQ(panel->pageControl()->dotColor(2), VQPageControl::kGrey);
  EXPECT_EQ(panel->pageControl()->dotColor(0), VQPageControl::kLight);
  const QString path = save(window->grab().toImage(), QStringLiteral("face-panel.png"));
  EXPECT_TRUE(QFileInfo::exists(path));
  // The second face is on the first page, so the grid has to go back there before the face can be
  // clicked.
  click(panel->pageControl()->cells()[0]);
  click(panel->faceButtons()[1]);
  EXPECT_FALSE(panel->isVisible()) << "a pick closes the panel";
  EXPECT_EQ(EmojiTextAttachment::getPlainString(*composer->document()), "hello [grin]");
  // The face takes one character in the document although its tag has six, so the caret stands at
  // 6 + 1 = 7.
  EXPECT_EQ(composer->textCursor().position(), 7) << "the caret stands after the face";
  EXPECT_EQ(QTextCursor(composer->document()).charFormat().font().pixelSize(), 13);
  save(pane->bottomView()->grab().toImage(), QStringLiteral("composer-face.png"));
  // Closed on the third page, opened again on the first.
  click(pane->bottomView()->faceBtn());
  click(panel->pageControl()->cells()[2]);
  click(panel->findChild<QPushButton*>("backBtn"));
  click(pane->bottomView()->faceBtn());
  EXPECT_EQ(panel->scrollView()->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(panel->pageControl()->dotColor(0), VQPageControl::kGrey);
}

// Return must do nothing but raise the alert. The text stays so that the user can send it later,
// and no row appears that could never go out.
TEST_F(Composer, AnOfflineSessionRefusesATextWithOneAlertAndStoresNothing) {
  open(person(kBob, "Bob"));
  pane->textView()->setPlainText("hello");
  QTest::keyClick(pane->textView(), Qt::Key_Return);
  EXPECT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(pane->textView()->toPlainText(), "hello") << "the composer keeps the text and gets no line break";
  EXPECT_TRUE(sentMedia().empty());
  EXPECT_EQ(pane->array().size(), 0u);
}

TEST_F(Composer, ARecordedClipIsStoredUnderItsNameAndSentAfterItsUpload) {
  open(person(kBob, "Bob"));
  const QString amr = file("rec_1700000000.amr", "#!AMR\n");
  const VQMessagePtr m = pane->sendVoice(amr, 7);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type(), VQMessageType::kVoice);
  // The clip's name without its ending stands as the content until the upload is answered. Key
  // plus extension therefore gives the upload its name, rec_1700000000.amr, as with the other
  // files.
  EXPECT_EQ(m->content(), "rec_1700000000");
  EXPECT_EQ(m->timeLen(), 7);
  ASSERT_EQ(pane->array().size(), 1u);
  ASSERT_TRUE(waitFor([&] { return sentMedia().size() == 1; }));
  EXPECT_TRUE(sentMedia()[0]->content().startsWith(api.mediaUrl()));
  EXPECT_EQ(sentMedia()[0]->fileName(), "rec_1700000000.amr");
  EXPECT_EQ(api.lastRequest("upload/UploadServlet")->filePart()->fileName, "rec_1700000000.amr");
}

TEST_F(Composer, AFilePickedInTheFileDialogIsStoredAndSentAfterItsUpload) {
  open(person(kBob, "Bob"));
  const QString picked = file("picked.pdf", QByteArray(300, 'p'));
  // The dialog has to open without blocking. Otherwise click() would not return and the lines
  // below could not find the dialog and fill it in.
  pane->bottomView()->fileBtn()->click();
  auto* dialog = pane->findChild<QFileDialog*>(QStringLiteral("filePicker"));
  ASSERT_NE(dialog, nullptr);
  dialog->selectFile(picked);
  // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual, so the
  // cast still reaches the file dialog's own version.
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's own Open button does
  ASSERT_EQ(pane->array().size(), 1u);
  EXPECT_EQ(pane->array()[0]->type(), 9);
  EXPECT_EQ(pane->array()[0]->fileName(), picked);
  ASSERT_TRUE(waitFor([&] { return sentMedia().size() == 1; }));
  EXPECT_EQ(sentMedia()[0]->fileName(), "picked.pdf");
}

TEST_F(Composer, AFileThatCannotBeReadIsNoMessageAndTheAlertNamesIt) {
  // Root reads every ordinary file, so the test uses one the kernel keeps from this process.
  const QString unreadable = QStringLiteral("/proc/1/environ");
  QFile probe(unreadable);
  // Skips where the path is missing or this process can read it after all, since the test would
  // then prove nothing.
  if (!QFileInfo(unreadable).isFile() || probe.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no unreadable file here";
  open(person(kBob, "Bob"));
  // The unreadable file comes first, so the test also shows that a failure does not stop the files
  // after it.
  drop({QUrl::fromLocalFile(unreadable), QUrl::fromLocalFile(file("fine.txt", "ok"))});
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_TRUE(alerts.alerts[0].text.contains(QStringLiteral("environ")));
  ASSERT_EQ(pane->array().size(), 1u) << "only the readable file became a message";
  EXPECT_EQ(QFileInfo(pane->array()[0]->fileName()).fileName(), "fine.txt");
}

TEST(ComposerToolbar, NoButtonLiesOverAnotherAndAllStayInsideTheArea) {
  // The default window leaves the composer about 500 wide.
  for (const int width : {300, 514, 1400}) {
    SCOPED_TRACE(width);
    WNChatInputView area;
    area.resize(width, 160);
    area.show();
    const QList<QPushButton*> buttons{area.faceBtn(),    area.fileBtn(),  area.cardBtn(), area.voiceBtn(),
                                      area.captureBtn(), area.audioBtn(), area.videoBtn()};
    for (int i = 0; i < buttons.size(); ++i) {
      EXPECT_TRUE(area.rect().contains(buttons[i]->geometry())) << buttons[i]->objectName().toStdString();
      // A button without any width overlaps nothing, so the pair check below would pass for it.
      // This line rules that out.
      EXPECT_GT(buttons[i]->width(), 0);
      // Starting at i + 1 compares each pair once, 21 pairs for the seven buttons, and never a
      // button with itself.
      for (int j = i + 1; j < buttons.size(); ++j)
        EXPECT_FALSE(buttons[i]->geometry().intersects(buttons[j]->geometry()))
            << buttons[i]->objectName().toStdString() << " and " << buttons[j]->objectName().toStdString();
    }
    // Where the icons fit, every button keeps its whole size.
    if (width >= 514) {
      for (QPushButton* b : buttons) EXPECT_EQ(b->size(), QSize(WNChatInputView::kButtonWidth, WNChatInputView::kButtonHeight));
    }
  }
}
