/*
 * Shows one conversation at a time: header, transcript, composer, and a placeholder above them
 * while nothing is chosen. A selection notification opens a conversation model, attach wires its
 * signals to the transcript, and the model then loads and changes the messages. User actions go
 * the other way, through the refusal checks into the model's send calls. The model is told whether
 * it is really on screen, which depends on visibility, placeholder and covering overlays together.
 * Widgets exist only after viewDidLoad, and the message list belongs to the model, so the
 * transcript must be pointed at the new list whenever the conversation changes.
 */
#include "VQChatViewController.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <QUuid>
#include <QPushButton>
#include <QResizeEvent>

#include "EmojiTextAttachment.h"
#include "VQMainViewHost.h"
#include "VQRowEngine.h"
#include "FaceViewController.h"
#include "TimeUtil.h"
#include "VQAlertService.h"
#include "VQBaseChatCell.h"
#include "VQClock.h"
#include "VQConversations.h"
#include "VQCoverWatch.h"
#include "VQChatTranscript.h"
#include "VQConstant.h"
#include "VQStyle.h"
#include "VQCurrentChat.h"
#include "VQFileLayout.h"
#include "VQLog.h"
#include "VQMessageSender.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQRoomRemind.h"
#include "VQScheduler.h"
#include "VQScreenFactory.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "WNChatInputView.h"

namespace {
constexpr int kHeaderHeight = 50;
constexpr int kComposerHeight = 150;

// A UUID has 36 characters; without its four hyphens the key is 32 lower-case hex digits, fit for
// use as a folder or file name.
QString newUploadKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).toLower(); }

// An own picture is shown only from the user's attachment folder, so a picked one is copied there
// as the message is made: it shows at once and after a restart. The copy keeps the picture's own
// name (the name peers get), in a folder of its upload key; without a user folder the original
// path stays.
QString attachmentCopy(const QString& path, const QString& key) {
  const QString folder = VQFileLayout::userTmpFolder();
  if (folder.isEmpty()) return path;
  // No separator is added between the two, so the user folder's path has to end with one.
  const QString dir = folder + key;
  if (!QDir().mkpath(dir)) return path;
  const QString copy = dir + QLatin1Char('/') + QFileInfo(path).fileName();
  // QFile::copy does not overwrite and reports failure, in which case the message is sent from the
  // original path.
  return QFile::copy(path, copy) ? copy : path;
}
}  // namespace

// No child widget is made here; they come in viewDidLoad, so accessors and handlers that may run
// earlier test their pointers first.
VQChatViewController::VQChatViewController(QWidget* parent) : VQBaseViewController(parent) {
  setObjectName(QStringLiteral("VQChatViewController"));
}

VQChatViewController::~VQChatViewController() {
  // The widget's own teardown hides it and moves the focus; nothing of this pane may hear that any
  // more (the connection would only end with the QObject, after this part is gone).
  disconnect(focusWatch_);
  // Deleted ahead of the automatic child cleanup and cleared, so that updateShown returns early if
  // anything still calls it.
  delete coverWatch_;
  coverWatch_ = nullptr;
  // A pane that goes no longer shows its conversation; the model lives on while its uploads fly.
  if (conversation_) {
    // Disconnecting comes first: setShown(false) may emit shownChanged, which must not reach a
    // pane being destroyed.
    conversation_->disconnect(this);
    conversation_->setShown(false);
  }
  // The picker answers this pane alone, and one that was never laid over a view has no other owner.
  delete selectUserVC_;
}

QTextEdit* VQChatViewController::textView() const { return bottomView_ ? bottomView_->textView() : nullptr; }
QPushButton* VQChatViewController::audioBtn() const { return bottomView_ ? bottomView_->audioBtn() : nullptr; }
QPushButton* VQChatViewController::videoBtn() const { return bottomView_ ? bottomView_->videoBtn() : nullptr; }

void VQChatViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  oldWidth_ = width();

  headerView_ = new QWidget(this);
  headerView_->setObjectName(QStringLiteral("headerView"));
  headerView_->setAutoFillBackground(true);
  // The composer takes this same palette further down, so header and composer share one
  // background.
  QPalette headerPal = headerView_->palette();
  headerPal.setColor(QPalette::Window, kHeaderColor);
  headerView_->setPalette(headerPal);
  userName_ = new QLabel(headerView_);
  userName_->setObjectName(QStringLiteral("userName"));
  // Nicknames come from users; as plain text, one containing markup is shown literally and not
  // rendered.
  userName_->setTextFormat(Qt::PlainText);
  QFont nameFont = userName_->font();
  nameFont.setPixelSize(16);
  userName_->setFont(nameFont);

  tableView_ = new VQChatTranscript(this);
  tableView_->setObjectName(QStringLiteral("tableView"));
  tableView_->setRowDelegate(this);
  // With no conversation yet, array() gives a static empty list, so the transcript holds a valid
  // pointer from the start.
  tableView_->setMessages(&array());
  // Displayed rows send their read notices while the conversation is shown.
  tableView_->setWillDisplay([this](int, const VQMessagePtr& m) {
    if (conversation_) conversation_->rowDisplayed(m);
  });
  // Both signals are needed for paging. Scrolling to the top emits boundsChanged, but a wheel
  // turned up when already at the top moves nothing, and only pulledAtTop reports it.
  connect(tableView_, &VQChatTranscript::boundsChanged, this, &VQChatViewController::prepareForNewDisplay);
  connect(tableView_, &VQChatTranscript::pulledAtTop, this, &VQChatViewController::prepareForNewDisplay);

  bottomView_ = new WNChatInputView(this);
  bottomView_->setDelegate(this);
  bottomView_->setAutoFillBackground(true);
  bottomView_->setPalette(headerPal);
  connect(bottomView_->faceBtn(), &QPushButton::clicked, this, &VQChatViewController::selectFace);
  connect(bottomView_->fileBtn(), &QPushButton::clicked, this, &VQChatViewController::findFile);
  connect(bottomView_->sendBtn(), &QPushButton::clicked, this, &VQChatViewController::sendIt);
  connect(bottomView_->cardBtn(), &QPushButton::clicked, this, &VQChatViewController::selectCard);
  // The filter sees the composer's keys before the text edit does, which lets Return send.
  bottomView_->textView()->installEventFilter(this);
  bottomView_->audioBtn()->setVisible(true);
  bottomView_->videoBtn()->setVisible(true);

  noMessagesHint_ = VQStyle::label(this, QStringLiteral("noMessagesHint"), 14, VQStyle::kHintGrey,
                                   VQConstant::L(QStringLiteral("VQEmpty_NoMessages")));
  noMessagesHint_->setAlignment(Qt::AlignCenter);
  // The hint lies over the transcript, so wheel turns and clicks have to pass through it.
  noMessagesHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  noMessagesHint_->hide();
  emptyView_ = VQStyle::placeholder(this, VQConstant::L(QStringLiteral("VQEmpty_ChooseChat")));
  for (QWidget* w : {headerView_, static_cast<QWidget*>(tableView_), static_cast<QWidget*>(bottomView_), emptyView_}) w->show();
  // The placeholder covers the other parts until a conversation is opened.
  emptyView_->raise();

  // The session's notifications go to the conversation's model, which observes them itself.
  observe(VQNote::kMessageCellActionNotification, [this](const VQNotification& n) { messageCellActionNotif(n); });
  observe(VQNote::kCellResendMsgNotifaction, [this](const VQNotification& n) { resendMsgNotif(n); });
  observe(VQNote::kIsHideChatVC, [this](const VQNotification& n) { isHideChatVCNotif(n); });
  // A renamed group is named anew in the header of its open chat.
  observe(VQNote::kMessageListRefresh, [this](const VQNotification& n) {
    // The note may carry another kind of object or a different user; the header changes only when
    // the ids match.
    const auto renamed = n.objectAs<VQUserPtr>();
    if (renamed && userObj_ && userObj_->user && userObj_->user->userId == renamed->userId)
      setHeaderText(renamed->userNickname);
  });
  connectActions();
  coverWatch_ = new VQCoverWatch(this);
  connect(coverWatch_, &VQCoverWatch::changed, this, &VQChatViewController::updateShown);
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &VQChatViewController::focusChanged);
  layoutPane();
}

void VQChatViewController::resizeEvent(QResizeEvent* event) {
  VQBaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad, when there are no children to place.
  if (isViewLoaded()) layoutPane();
  // The transcript reads its heights again itself when its width moved by more than 20 points.
  if (std::abs(event->size().width() - oldWidth_) > VQChatTranscript::kWidthSlack) oldWidth_ = event->size().width();
}

void VQChatViewController::layoutPane() {
  const int w = width(), h = height();
  headerView_->setGeometry(0, 0, w, kHeaderHeight);
  userName_->setGeometry(16, 0, qMax(0, w - 32), kHeaderHeight);
  // A system conversation only receives: no composer, the transcript takes its place.
  const bool composes = !conversation_ || !conversation_->isSystem();
  bottomView_->setVisible(composes);
  // At a height of 600 the composer gets 150 and the transcript 600 - 50 - 150 = 400. At 120 the
  // composer shrinks to 70 and the transcript to 0, and the header keeps its 50.
  const int composer = composes ? qMin(kComposerHeight, qMax(0, h - kHeaderHeight)) : 0;
  tableView_->setGeometry(0, kHeaderHeight, w, qMax(0, h - kHeaderHeight - composer));
  bottomView_->setGeometry(0, h - composer, w, composer);
  noMessagesHint_->setGeometry(tableView_->geometry());
  emptyView_->setGeometry(0, 0, w, h);
}

QString VQChatViewController::peer() const { return userObj_ && userObj_->user ? userObj_->user->userId : QString(); }

// isHidden tells whether the placeholder itself was hidden, so the answer stays right while the
// whole pane is out of sight; isVisible would be false then.
bool VQChatViewController::isPlaceholderShown() const { return emptyView_ && !emptyView_->isHidden(); }

// Visibility changes first, because updateShown reads the placeholder's state to decide whether
// the conversation counts as shown.
void VQChatViewController::showPlaceholder(bool shown) {
  if (!emptyView_) return;
  emptyView_->setVisible(shown);
  if (shown) {
    // The composer is left out here because layoutPane decides on it: a system conversation has
    // none.
    for (QWidget* w : {headerView_, static_cast<QWidget*>(tableView_), emptyView_}) w->show();
    emptyView_->raise();
  }
  layoutPane();
  updateShown();
}

void VQChatViewController::setHeaderText(const QString& text) {
  // The accessible name is set along with the text, so a screen reader never announces the
  // previous peer.
  userName_->setText(text);
  userName_->setAccessibleName(text);
}

// ---- opening ----

const QString& VQChatViewController::roomJid() const {
  static const QString none;
  return conversation_ ? conversation_->roomJid() : none;
}

// Returns a reference into the model, or to a static empty list. Don't keep it across a change of
// conversation: the old model may be gone by then.
const std::vector<VQMessagePtr>& VQChatViewController::array() const {
  static const std::vector<VQMessagePtr> none;
  return conversation_ ? conversation_->messages() : none;
}

const QString& VQChatViewController::audioMeetingNo() const {
  static const QString none;
  return conversation_ ? conversation_->audioMeetingNo() : none;
}

const QString& VQChatViewController::videoMeetingNo() const {
  static const QString none;
  return conversation_ ? conversation_->videoMeetingNo() : none;
}

void VQChatViewController::messageCellActionNotif(const VQNotification& note) {
  // Nothing of the pane is touched until both the user and its conversation are known, so a
  // selection that cannot be opened leaves the current chat as it was.
  VQMsgAndUserPtr pair = VQSelectionPayload::userObj(note);
  if (!pair || !pair->user) return;
  std::shared_ptr<VQConversation> next = VQConversations::shared().open(pair->user);
  if (!next) return;
  // Called before the first use of the placeholder and the composer, which are built as the view
  // loads.
  view();
  // With another tab chosen the placeholder stays as it is; while it shows, updateShown below
  // keeps the conversation marked as not shown.
  if (VQMainViewHost::chosenTab() == VQShowTypeMessage) emptyView_->hide();
  // A draft belongs to the conversation left behind and must not be sent to the next one.
  textView()->setPlainText(QString());
  userObj_ = pair;
  setHeaderText(pair->user->userNickname);
  setLastOpenedChatUserId(pair->user->userId);
  // The order matters: attach connects the signals before open can emit them, and the wait
  // indicator starts before open because peerStateAnswered stops it.
  attach(next);
  layoutPane();
  updateShown();
  wait()->start();
  conversation_->open();
  // An opened conversation is ready for typing, unless the keyboard is walking a list (arrows and
  // Return there open one conversation after another).
  const QWidget* focus = QApplication::focusWidget();
  // The focus can sit on the list itself or on a direct child such as its viewport, so the parent
  // is tested as well.
  const bool walkingList = focus && (qobject_cast<const VQRowEngine*>(focus) ||
                                     qobject_cast<const VQRowEngine*>(focus->parentWidget()));
  if (!walkingList && bottomView_ && !bottomView_->isHidden()) textView()->setFocus(Qt::OtherFocusReason);
}

void VQChatViewController::attach(const std::shared_ptr<VQConversation>& conversation) {
  // Choosing the same conversation again must not connect its signals twice, or each new message
  // would be added to the transcript twice.
  if (conversation_ == conversation) return;
  if (conversation_) {
    conversation_->disconnect(this);
    // The conversation left here is no longer shown (its uploads go on).
    conversation_->setShown(false);
  }
  // This may release the last hold on the old model, whose list the transcript still points at, so
  // the next line has to follow at once.
  conversation_ = conversation;
  // The transcript is empty after this until the model's reset signal reloads it.
  tableView_->setMessages(&conversation_->messages());
  updateNoMessagesHint();
  VQConversation* c = conversation_.get();
  connect(c, &VQConversation::reset, this, [this] {
    // A reset replaces the whole list, so the rows are read anew and the view stands at the newest
    // message.
    tableView_->reloadDataAtEnd();
    updateNoMessagesHint();
  });
  connect(c, &VQConversation::prepended, this, [this](int n) {
    tableView_->rowsPrepended(n);
    updateNoMessagesHint();
  });
  connect(c, &VQConversation::appended, this, [this](int n) {
    // The transcript has to know the new rows before it can scroll to them. Each append brings the
    // end into view, wherever the reader was.
    tableView_->rowsAppended(n);
    tableView_->scrollToEnd();
    updateNoMessagesHint();
  });
  connect(c, &VQConversation::changed, this, [this](const QString& id) {
    if (conversation_) tableView_->reloadRow(conversation_->indexOf(id));
  });
  connect(c, &VQConversation::peerStateChanged, this, &VQChatViewController::peerStateChanged);
  // Stops the wait indicator that messageCellActionNotif started.
  connect(c, &VQConversation::peerStateAnswered, this, [this] { wait()->stop(); });
  connect(c, &VQConversation::shownChanged, this, [this](bool shown) {
    if (!shown || !conversation_) return;
    // Rows filled while the pane was covered or hidden are not filled again when it reappears, so
    // those in view are reported here.
    for (const int row : tableView_->rowsInView()) conversation_->rowDisplayed(array()[size_t(row)]);
  });
}

void VQChatViewController::updateNoMessagesHint() {
  // True only for an open conversation without messages; with no conversation the placeholder does
  // the talking.
  const bool none = conversation_ && conversation_->messages().empty();
  noMessagesHint_->setVisible(none);
  if (none) noMessagesHint_->raise();
  // Raising the hint may have put it above the placeholder, which has to stay on top.
  if (emptyView_ && emptyView_->isVisible()) emptyView_->raise();
}

void VQChatViewController::peerStateChanged() {
  // Rooms have no online state and keep their plain name.
  if (!conversation_ || conversation_->isRoom() || !userObj_ || !userObj_->user) return;
  const QString state = VQConstant::L(conversation_->onlinestate() ? QStringLiteral("VQ_OnLine") : QStringLiteral("VQ_OffLine"));
  // Both values go in with one arg call, so a nickname that itself contains %2 is not filled in a
  // second time.
  setHeaderText(QStringLiteral("%1(%2)").arg(userObj_->user->userNickname, state));
}

void VQChatViewController::updateShown() {
  if (!conversation_ || !coverWatch_) return;
  // All four conditions must hold. A pane that is visible but covered by an overlay counts as not
  // shown, so its incoming messages are not taken as seen.
  conversation_->setShown(isViewLoaded() && isVisible() && !isPlaceholderShown() && !coverWatch_->isCovered());
}

// ---- paging and time headers ----

void VQChatViewController::getServerData() {
  if (conversation_) conversation_->loadPage();
}

void VQChatViewController::prepareForNewDisplay() {
  // Runs on every scroll and resize, so it returns quickly unless the view is at its top. A page
  // put above keeps the reader's place, which normally leaves the view below the top and ends the
  // loading there.
  if (!tableView_ || !tableView_->isAtTop() || !conversation_) return;
  conversation_->loadOlderPage();
}

void VQChatViewController::setIsShowTime() {
  // The time headers are worked out in the model, since they depend on neighbouring messages and
  // not on the widgets.
  if (conversation_) conversation_->setIsShowTime();
}

void VQChatViewController::setNewShowTime(const VQMessagePtr& msg) {
  if (conversation_ && msg) conversation_->setNewShowTime(msg);
}

void VQChatViewController::showOneMsg(const VQMessagePtr& msg) {
  if (conversation_) conversation_->append(msg);
}

// ---- live updates ----

void VQChatViewController::newMsgCome(const VQNotification& note) {
  // Like the handlers after it, this unpacks the note's message and leaves every decision to the
  // model. The pointer is passed on untested, and without a conversation the note is dropped.
  if (conversation_) conversation_->newMsgCome(note.objectAs<VQMessagePtr>());
}

void VQChatViewController::showMsg(const VQNotification& note) {
  if (conversation_) conversation_->showMsg(note.objectAs<VQMessagePtr>());
}

void VQChatViewController::newReceipt(const VQNotification& note) {
  if (conversation_) conversation_->newReceipt(note.objectAs<VQMessagePtr>());
}

void VQChatViewController::onSendTimeout(const VQNotification& note) {
  if (conversation_) conversation_->onSendTimeout(note.objectAs<VQMessagePtr>());
}

void VQChatViewController::readTypeMsgCome(const VQNotification& note) {
  if (conversation_) conversation_->readTypeMsgCome(note.objectAs<VQMessagePtr>());
}

void VQChatViewController::readTypeMsgReceipt(const VQNotification& note) {
  if (conversation_) conversation_->readTypeMsgReceipt(note.objectAs<VQMessagePtr>());
}

void VQChatViewController::onReceiveRoomRemind(const VQNotification& note) {
  const auto remind = note.objectAs<std::shared_ptr<VQRoomRemind>>();
  // Of the room notices only a deletion matters here.
  if (!conversation_ || !remind || remind->type() != VQRoomControlMsgType::kDeleteRoom) return;
  // The notice names the room by its contact id; the model needs the roomId of that contact's
  // record, so an unknown contact ends here.
  if (VQUserPtr room = VQUserObject::sharedInstance()->getUserById(remind->objectId()))
    conversation_->roomDissolved(room->roomId);
}

void VQChatViewController::resendMsgNotif(const VQNotification& note) {
  if (!note.hasObject() || !conversation_) return;
  // The message id is preferred because it stays right when an older page shifts the rows; a row
  // number is only the fallback.
  QString id = note.userInfo.value(QStringLiteral("messageId")).toString();
  if (id.isEmpty()) {
    const int row = note.objectAs<int>();
    // The number may be stale or wrong: with 20 messages only 0 to 19 are accepted.
    if (row < 0 || row >= int(array().size())) return;
    id = array()[size_t(row)]->messageId();
  }
  conversation_->resend(id);
}

// ---- sending ----

bool VQChatViewController::refuse(VQConversation::Refusal refusal) {
  VQAlertService& alerts = VQAlertService::current();
  using R = VQConversation::Refusal;
  // Shows the alert that fits the refusal and returns true when the send has to stop; None alone
  // lets it go on.
  switch (refusal) {
    case R::None:
      return false;
    case R::Offline:
      VQXMPP::sharedInstance().showXmppOfflineAlert();
      break;
    case R::OutOfGroup:
      alerts.showAlert(VQConstant::L(QStringLiteral("VQ_OutOfTheGroup1")));
      break;
    case R::Dissolved:
      alerts.showAlert(VQConstant::L(QStringLiteral("VQ_DissolutionGroup1")));
      break;
    case R::Blacklisted:
      alerts.showAlert(VQConstant::L(QStringLiteral("TO_BLACKLIST")));
      break;
    case R::NotFriend:
      alerts.showAlert(QStringLiteral("你与对方已不是好友"));
      break;
    case R::Muted: {
      // disableSay holds seconds and Qt wants milliseconds: 1700000000 becomes 1700000000000. The
      // product is formed as a double and converted after that.
      const QDateTime end = QDateTime::fromMSecsSinceEpoch(qint64(conversation_->disableSay() * 1000.0));
      alerts.showAlert(QStringLiteral("%1%2").arg(TimeUtil::formatDate(end, QStringLiteral("yyyy-MM-dd HH:mm")),
                                                 VQConstant::L(QStringLiteral("VQChatVC_GagTime"))));
      break;
    }
  }
  return true;
}

bool VQChatViewController::sendMsgCheck() {
  // True means the send is blocked and the user has been told. Without a conversation the result
  // is false, so callers test conversation_ themselves.
  return conversation_ && refuse(conversation_->sendCheck());
}

bool VQChatViewController::showDisableSay() {
  return conversation_ && refuse(conversation_->muteCheck());
}

void VQChatViewController::sendIt() {
  if (!conversation_ || conversation_->isSystem()) return;
  // The mute check runs first and a refusal there skips the second, so the user gets one alert at
  // most. The composer keeps its text when either refuses.
  if (showDisableSay() || sendMsgCheck()) return;
  // Emoticons sit in the document as attachments, so the text is taken through their own helper,
  // which knows how to read them.
  const QString text = EmojiTextAttachment::getPlainString(*textView()->document());
  if (text.isEmpty()) return;
  conversation_->sendText(text);
  // Cleared only after the text has been handed to the model.
  textView()->clear();
  focusComposer();
}

void VQChatViewController::focusComposer() {
  // The keyboard is not taken while the composer is out of reach, for instance under an overlay
  // that is still open.
  if (!bottomView_ || bottomView_->isHidden() || !isVisible() || isPlaceholderShown() ||
      (coverWatch_ && coverWatch_->isCovered()))
    return;
  textView()->setFocus(Qt::OtherFocusReason);
}

void VQChatViewController::focusChanged(QWidget* old, QWidget* now) {
  // Focus leaving the pane itself or something inside it is ordinary movement and needs no answer.
  if (!old || !bottomView_ || isAncestorOf(old) || old == this) return;
  // The widget that held it stood in an overlay beside this pane's own line of parents (a panel
  // over the main view, a card over the right-hand area), and that overlay is going away.
  QWidget* top = old;
  while (top->parentWidget() && !top->parentWidget()->isAncestorOf(this)) top = top->parentWidget();
  // Nothing is done if the climb left this window's tree, if the old widget itself contains the
  // pane, if the overlay is still visible, or if the focus merely moved within it.
  if (!top->parentWidget() || top->isAncestorOf(this) || top->isVisible() || (now && top->isAncestorOf(now))) return;
  QPointer<VQChatViewController> self(this);
  // After the overlay's own removal has run to its end.
  QTimer::singleShot(0, this, [self] {
    if (self) self->focusComposer();
  });
}

bool VQChatViewController::eventFilter(QObject* watched, QEvent* event) {
  if (bottomView_ && watched == bottomView_->textView() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Return falls through to the text edit and makes a line break. Plain Return is
    // swallowed even when nothing is sent, as with an empty composer.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      // Return sends; no line break goes into the composer.
      sendIt();
      return true;
    }
    // With any modifier held, such as Shift to extend a selection, the key stays with the
    // composer.
    if ((key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) && key->modifiers() == Qt::NoModifier &&
        tableView_) {
      // The composer has no pages of its own: the transcript above it scrolls, the keyboard stays.
      QCoreApplication::sendEvent(tableView_, key);
      return true;
    }
  }
  return VQBaseViewController::eventFilter(watched, event);
}

void VQChatViewController::selectFace() {
  // An existing panel is reused, and the delegate is set each time so that its picks come to this
  // pane.
  FaceViewController* panel = FaceViewController::current();
  if (!panel) panel = new FaceViewController;
  panel->setDelegate(this);
  VQOverlayHost::cover(mainView(), panel->view());
}

QWidget* VQChatViewController::mainView() const { return VQMainViewHost::overlayHost(this); }

void VQChatViewController::selectCard() {
  // The check runs before the picker opens, so nobody chooses contacts for a conversation that
  // cannot receive them.
  if (!conversation_ || sendMsgCheck()) return;
  // The picker made here stays until the next one replaces it.
  if (selectUserVC_) selectUserVC_->deleteLater();
  // Made without a parent, so this pane answers for it until it is presented; the factory may also
  // give none.
  selectUserVC_ = VQScreenFactory::current().makeSelectUserViewController(nullptr);
  if (!selectUserVC_) return;
  selectUserVC_->setIsShowMySelf(true);
  selectUserVC_->setDidSelect(this, [this](VQUserPickerScreen* picker) { onAfterAddMember(picker); });
  selectUserVC_->present(mainView());
}

void VQChatViewController::onAfterAddMember(VQUserPickerScreen* picker) {
  if (!picker || !conversation_) return;
  // Each chosen contact becomes a card message of its own, in the picker's order, sent to the
  // conversation open at that moment.
  for (const VQUserPtr& user : picker->selectArray())
    if (user) conversation_->sendCard(*user);
}

void VQChatViewController::selectImageNameString(const QString& imageName, const QString& shortName) {
  QTextEdit* composer = textView();
  QTextCursor cursor = composer->textCursor();
  // Like typed text, an emoticon replaces the selection.
  if (cursor.hasSelection()) cursor.removeSelectedText();
  EmojiTextAttachment::insert(cursor, imageName, shortName);
  // textCursor() returned a copy, so the moved cursor has to be put back for typing to go on
  // behind the emoticon.
  composer->setTextCursor(cursor);
  QFont f = composer->font();
  f.setPixelSize(13);
  QTextCursor all(composer->document());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  // Carries only the font properties that were set explicitly, so merging leaves other formatting
  // alone.
  format.setFont(f, QTextCharFormat::FontPropertiesSpecifiedOnly);
  // Merging is essential: replacing the format would wipe the image data that the inserted
  // emoticons keep in theirs.
  all.mergeCharFormat(format);
  composer->ensureCursorVisible();
  composer->setFocus(Qt::OtherFocusReason);
}

void VQChatViewController::findFile() {
  auto* dialog = new QFileDialog(this);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("filePicker"));
  // Qt's own dialog reports a pick only as a file name (urlSelected comes from native dialogs alone).
  connect(dialog, &QFileDialog::fileSelected, this,
          [this](const QString& path) { readFileUrl({QUrl::fromLocalFile(path)}); });
  // open() returns at once and the pick arrives later through the signal, so the dialog lives on
  // the heap and deletes itself on closing.
  dialog->open();
}

void VQChatViewController::receivedFileUrl(const QUrl& url) {
  // Brings back the text edit that dragInInputView hid.
  textView()->show();
  readFileUrl({url});
}

void VQChatViewController::receivedFileUrlList(const QList<QUrl>& urls) {
  textView()->show();
  readFileUrl(urls);
}

void VQChatViewController::receivedImage(const QImage& image) { pasteImage(image); }

void VQChatViewController::dragInInputView() { textView()->hide(); }
void VQChatViewController::dragOutInputView() { textView()->show(); }

void VQChatViewController::readFileUrl(const QList<QUrl>& urls) {
  if (!conversation_) return;
  for (const QUrl& url : WNChatInputView::localFiles(urls)) {
    const QString path = url.toLocalFile();
    // Opening the file is the test: it also catches missing permissions. A failure is reported and
    // the remaining files still go out.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
      // A file that cannot be read is no message.
      VQAlertService::current().showAlert(QStringLiteral("无法读取文件：%1").arg(QFileInfo(path).fileName()));
      continue;
    }
    probe.close();
    // Reads the size without decoding the picture. For a file that is no image it is invalid, and
    // width and height become 0.
    const QSize size = QImageReader(path).size();
    const int w = size.isValid() ? size.width() : 0, h = size.isValid() ? size.height() : 0;
    const QString key = newUploadKey();
    // Takes what follows the last dot: clip.v2.mp4 gives mp4 and goes as a video. Only pictures
    // are copied to the user's folder; videos and other files are sent from where they lie.
    const QString ext = QFileInfo(path).suffix();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("png") || ext == QLatin1String("jpeg") ||
        ext == QLatin1String("gif"))
      sendImage(attachmentCopy(path, key), key, w, h);
    else if (ext == QLatin1String("mp4"))
      sendMedia(path, key);
    else
      sendFile(path, key);
  }
}

VQMessagePtr VQChatViewController::sendAttachment(int type, const QString& path, const QString& key,
                                                 const std::function<void(VQMessageObject&)>& fields) {
  // A null result tells the caller that no message was made.
  if (path.isEmpty() || !conversation_) return nullptr;
  VQMessagePtr m = conversation_->outgoing(type);
  // The type's own fields are filled in before the model gets the message, so they are complete
  // when it is stored or sent.
  fields(*m);
  return conversation_->sendAttachment(m, path, key);
}

VQMessagePtr VQChatViewController::sendImage(const QString& path, const QString& key, int width, int height) {
  return sendAttachment(VQMessageType::kImage, path, key, [&](VQMessageObject& m) {
    // For pictures the two location fields carry width and height in pixels.
    m.setLocation_x(width);
    m.setLocation_y(height);
  });
}

VQMessagePtr VQChatViewController::pasteImage(const QImage& image) {
  if (image.isNull() || !conversation_) return nullptr;
  const QString folder = VQFileLayout::userTmpFolder();
  // A pasted picture has no file yet and the upload needs one, so without a writable user folder
  // nothing is sent.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return nullptr;
  const QString key = newUploadKey();
  // The key names the file directly, so no folder of its own is needed and two pastes do not
  // overwrite each other.
  const QString path = folder + key + QStringLiteral(".png");
  if (!image.save(path, "PNG")) {
    VQAlertService::current().showAlert(QStringLiteral("无法保存粘贴的图片"));
    return nullptr;
  }
  return sendImage(path, key, image.width(), image.height());
}

VQMessagePtr VQChatViewController::sendMedia(const QString& path, const QString& key) {
  return sendAttachment(VQMessageType::kVideo, path, key, [](VQMessageObject& m) {
    // The video's real size is not read here; both fields take the fixed value 100.
    m.setLocation_x(100);
    m.setLocation_y(100);
  });
}

VQMessagePtr VQChatViewController::sendFile(const QString& path, const QString& key) {
  return sendAttachment(VQMessageType::kFile, path, key, [&](VQMessageObject& m) {
    m.setIsReadDel(false);
    // The size in bytes is read from disk as the message is made.
    m.setFileSize(QFileInfo(path).size());
  });
}

// A recording named a1b2.amr is sent under the key a1b2, so its name has to be unique among
// uploads.
VQMessagePtr VQChatViewController::sendVoice(const QString& amrPath, qint64 timeLen) {
  // The recording's own name is its upload key.
  return sendAttachment(VQMessageType::kVoice, amrPath, QFileInfo(amrPath).completeBaseName(), [&](VQMessageObject& m) {
    m.setTimeLen(timeLen);
    m.setIsReadDel(false);
  });
}

void VQChatViewController::isHideChatVCNotif(const VQNotification& note) {
  const QString id = note.objectAs<QString>();
  // An empty id must stop here: peer() is empty too when no user is set, and the two would match.
  if (id.isEmpty() || !conversation_) return;
  // Another conversation's removal leaves the pane as it is.
  if (id == peer() || (conversation_->isRoom() && id == conversation_->roomJid())) showPlaceholder(true);
}
