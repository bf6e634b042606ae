/*
 * Shows the stored friend requests as table rows and carries out the answer chosen on each.
 * getServerData reads the rows from the local store into array_ and hands them to the table, which
 * fills a VQNewFriendCell for each; the cell works out its buttons and reports a press back by row
 * number. The list turns the press into a friend message, directly or after an attention request,
 * and sends it through actions_. When the receipt for such a message arrives, newReceipt updates
 * the stored friendship where needed and reads the list again.
 */
#include "VQNewFriendViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "TimeUtil.h"
#include "VQButton.h"
#include "VQClock.h"
#include "VQConnection.h"
#include "VQConstant.h"
#include "VQContactsHost.h"
#include "VQFriendActions.h"
#include "VQImageView.h"
#include "VQInputVC.h"
#include "VQMainViewHost.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQServer.h"
#include "VQStyle.h"
#include "VQUserDefaults.h"

namespace T = VQAddFriendMsgType;
using VQFriendHandshake::RowAction;

namespace {
constexpr int kAvatar = 46;
}

VQNewFriendCell::VQNewFriendCell(QWidget* parent) : VQTableRowView(parent) {
  setObjectName(QStringLiteral("VQNewFriendCell"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(12);
  headImageView_ = VQImageView::makeRound(this, QStringLiteral("headImageView"), kAvatar);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* top = new QHBoxLayout;
  name_ = VQStyle::label(this, QStringLiteral("name"), 14, QColor(0x22, 0x22, 0x22));
  time_ = VQStyle::label(this, QStringLiteral("time"), 11, QColor(0xAA, 0xAA, 0xAA));
  top->addWidget(name_);
  top->addWidget(time_);
  top->addStretch();
  content_ = VQStyle::label(this, QStringLiteral("content"), 12, QColor(0x88, 0x88, 0x88));
  texts->addStretch();
  texts->addLayout(top);
  texts->addWidget(content_);
  texts->addStretch();
  passBtn_ = new VQButton(this);
  passBtn_->setObjectName(QStringLiteral("passBtn"));
  passBtn_->setFixedHeight(28);
  passBtn_->setMinimumWidth(70);
  VQStyle::actionButton(passBtn_);
  replayBtn_ = new QPushButton(this);
  replayBtn_->setObjectName(QStringLiteral("replayBtn"));
  replayBtn_->setFixedHeight(28);
  replayBtn_->setMinimumWidth(70);
  replayBtn_->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #C8CDD3;border-radius:3px;color:#333;}"));
  // buttons_ is read at the time of the press, so one connection serves whatever user and actions
  // the cell was last filled with.
  connect(passBtn_, &QPushButton::clicked, this, [this] { act(buttons_.left); });
  connect(replayBtn_, &QPushButton::clicked, this, [this] { act(buttons_.right); });
  row->addWidget(headImageView_);
  row->addLayout(texts, 1);
  row->addWidget(passBtn_);
  row->addWidget(replayBtn_);
}

// timeSend counts seconds and is turned into milliseconds for QDateTime; a request without one
// shows an empty time.
void VQNewFriendCell::setUser(const VQFriendPtr& user) {
  user_ = user;
  VQServer::current().getHeadImageSmall(user->userId, headImageView_);
  name_->setText(user->userNickname);
  setAccessibleName(user->userNickname);
  time_->setText(user->timeSend ? TimeUtil::formatDate(QDateTime::fromMSecsSinceEpoch(qint64(*user->timeSend * 1000)),
                                                       QStringLiteral("MM-dd HH:mm"))
                                : QString());
  update();
}

// Hides QWidget::update(), so a plain update() inside this class applies the row rule again
// instead of only asking for a repaint. Missing fields count as not sent by me, type 0 and status
// kNone.
void VQNewFriendCell::update() {
  buttons_ = VQFriendHandshake::verificationRow(user_->isMySend.value_or(false), user_->type.value_or(0),
                                               user_->status.value_or(VQFriendStatus::kNone));
  // The row rule may move the user to a new status. It is written to the store only when it
  // differs from the present one, so filling the same row again causes no further write.
  if (buttons_.newStatus && user_->status != buttons_.newStatus) {
    user_->status = *buttons_.newStatus;
    user_->update();
  }
  content_->setText(user_->getLastContent());
  // An empty key means the row has no such button, so it is hidden. The width is the text plus 20
  // pixels but at least 70: a text of 40 pixels gives 70, one of 64 gives 84. The nickname in the
  // accessible name tells equal buttons of different rows apart.
  auto apply = [this](QPushButton* button, const QString& key) {
    button->setVisible(!key.isEmpty());
    button->setText(key.isEmpty() ? QString() : VQConstant::L(key));
    button->setMinimumWidth(std::max(70, button->fontMetrics().horizontalAdvance(button->text()) + 20));
    button->setAccessibleName(button->text() + QLatin1Char(' ') + user_->userNickname);
  };
  apply(passBtn_, buttons_.leftKey);
  apply(replayBtn_, buttons_.rightKey);
  passBtn_->setTextColor(Qt::white);
}

// Hands over the row number, not the user, so index_ must match the list's current array_;
// fillRowView sets it on every fill. target_ is a QPointer and turns null when the list is
// destroyed, which makes a late press do nothing.
void VQNewFriendCell::act(RowAction action) {
  if (!target_) return;
  switch (action) {
    case RowAction::AddFriend:
      target_->onAddFriend(index_);
      break;
    case RowAction::Feedback:
      target_->onFeedback(index_);
      break;
    case RowAction::SayHello:
      target_->onSayHello(index_);
      break;
    case RowAction::SeeHim:
      target_->onSeeHim(index_);
      break;
    case RowAction::None:
      break;
  }
}

void VQNewFriendCell::drawSelection(QPainter& painter, const QRect& rect) { painter.fillRect(rect, QColor(220, 220, 220)); }

// ---- list ----

VQNewFriendViewController::VQNewFriendViewController(QWidget* parent)
    : VQBaseViewController(parent), actions_(new VQFriendActions(this)) {
  setObjectName(QStringLiteral("VQNewFriendViewController"));
}

// The sheet is created without a parent and shown in an overlay host, so it is deleted here
// explicitly. If something else has destroyed it already, the QPointer is null and the delete has
// no effect.
VQNewFriendViewController::~VQNewFriendViewController() { delete inputVC_; }

void VQNewFriendViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#VQNewFriendViewController{background:#FFFFFF;}"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  tableView_ = new VQRowTable(this);
  tableView_->setObjectName(QStringLiteral("tableView"));
  tableView_->setFrameShape(QFrame::NoFrame);
  tableView_->setRowHeight(70);
  tableView_->setFocusPolicy(Qt::NoFocus);
  column->addWidget(tableView_);
  emptyView_ = VQStyle::placeholder(this, VQConstant::L(QStringLiteral("VQEmpty_NoNewFriends")));
  // Comes after the table and the hint have been created, since getServerData passes over either
  // one while it is still null.
  getServerData();

  observe(VQNote::xmppNewRequestNotifaction, [this](const VQNotification& n) {
    if (n.hasObject()) getServerData();
  });
  // Registered under actions_, whose record of sent messages newReceipt consults. Notifications
  // that do not carry a friend message are passed over.
  VQNotificationCenter::defaultCenter().addObserver(actions_, VQNote::xmppReceiptNotifaction,
                                                    [this](const VQNotification& n) {
                                                      if (auto m = VQFriendHandshake::friendMessage(n.object)) newReceipt(m);
                                                    });
}

// May be called before the view is loaded; array_ is then filled and the controls are left alone.
// Giving the table its source again is the only sign it gets from here that the rows have changed.
void VQNewFriendViewController::getServerData() {
  array_ = VQFriendObject::sharedInstance()->fetchAllRequestsFromLocal();
  if (tableView_) tableView_->setDataSource(this);
  if (emptyView_) emptyView_->setVisible(array_.empty());
}

QString VQNewFriendViewController::keyForRow(int row) const { return array_.at(size_t(row))->userId; }

VQTableRowView* VQNewFriendViewController::makeRowView(QWidget* parent) { return new VQNewFriendCell(parent); }

// The cast holds because makeRowView creates no other kind of row.
void VQNewFriendViewController::fillRowView(VQTableRowView* view, int row) {
  auto* cell = static_cast<VQNewFriendCell*>(view);
  cell->setIndex(row);
  cell->setTarget(this);
  cell->setUser(array_.at(size_t(row)));
}

VQNewFriendCell* VQNewFriendViewController::cellAt(int row) const {
  return static_cast<VQNewFriendCell*>(tableView_->viewAtRow(row));
}

// Passes no greeting, so if the server's answer calls for no pass message, nothing is sent to the
// user.
void VQNewFriendViewController::onAddFriend(int row) {
  if (row < 0 || row >= int(array_.size())) return;
  user_ = array_[size_t(row)];
  attention(user_, std::nullopt);
}

// Keeps at most one sheet: an open one is closed and left to the event loop for deletion before
// the new one takes its place. The given text is what the field starts with, and done receives
// what it holds when the sheet reports back.
void VQNewFriendViewController::openSheet(const QString& text, std::function<void(const QString&)> done) {
  if (inputVC_) {
    VQContactsHost::close(inputVC_);
    inputVC_->deleteLater();
  }
  inputVC_ = new VQInputVC;
  inputVC_->setInputText(text);
  inputVC_->setDidTouch(this, [done = std::move(done)](VQInputVC* sheet) { done(sheet->inputText()); });
  VQContactsHost::present(VQMainViewHost::overlayHost(this), inputVC_);
}

void VQNewFriendViewController::onFeedback(int row) {
  if (row < 0 || row >= int(array_.size())) return;
  // Holds the user rather than the row number, because array_ can be reloaded while the sheet is
  // open and the row may then belong to someone else.
  const VQFriendPtr target = array_[size_t(row)];
  openSheet(VQConstant::L(QStringLiteral("VQNewFriendVC_Who")), [this, target](const QString& text) {
    actions_->sendFriendMessage(target, T::kFeedback, text);
  });
  inputVC_->setIndex(row);
}

void VQNewFriendViewController::onSayHello(int row) {
  if (row < 0 || row >= int(array_.size())) return;
  const VQFriendPtr target = array_[size_t(row)];
  // The typed greeting goes as a greeting should: after "friends/attention/add" for that row.
  openSheet(VQConstant::L(QStringLiteral("VQNewFriendVC_Iam")), [this, target](const QString& text) {
    attention(target, text);
  });
}

// Sends the follow message at once, with no attention request and no sheet.
void VQNewFriendViewController::onSeeHim(int row) {
  if (row < 0 || row >= int(array_.size())) return;
  actions_->sendFriendMessage(array_[size_t(row)], T::kFollow);
}

void VQNewFriendViewController::attention(const VQFriendPtr& target, const std::optional<QString>& greeting) {
  if (!target) return;
  // The list's own pass rule answers for that row, with the greeting typed for it.
  actions_->expect(VQServer::current().addAttention(target->userId, actions_),
                   [this, target, greeting](const QJsonObject* dict, const QJsonArray*) { attentionAnswer(target, greeting, dict); });
}

// A nonzero pass is the type of message to send and takes precedence over the greeting. With the
// greeting "hi" and a nonzero pass, only the pass message goes out; with pass 0, "hi" goes as
// kSayHello; with pass 0 and no greeting, nothing is sent. The test is whether a greeting is
// present, so an empty text still counts as one.
void VQNewFriendViewController::attentionAnswer(const VQFriendPtr& target, const std::optional<QString>& greeting,
                                                const QJsonObject* dict) {
  const int type = VQFriendHandshake::answerType(dict);
  const int pass = VQFriendHandshake::passMessage(type, target->status.value_or(VQFriendStatus::kNone));
  if (pass)
    actions_->sendFriendMessage(target, pass);
  else if (greeting)
    actions_->sendFriendMessage(target, T::kSayHello, *greeting);
}

// target is null when the receipt does not belong to a message sent through actions_. The
// friendship part is then skipped, but the list is still read again.
void VQNewFriendViewController::newReceipt(const std::shared_ptr<VQMessageObject>& message) {
  const VQUserBasePtr target = actions_->takeSent(*message);
  if (message->type() == T::kPass && target) {
    // The stored row as the session left it, with the friendship.
    const VQFriendPtr stored = VQFriendObject::sharedInstance()->selectUser(target->userId);
    // The stored row and the object in memory are separate, so both get the friend status; only
    // the stored one is written back.
    stored->status = VQFriendStatus::kFriend;
    stored->insert();
    target->status = VQFriendStatus::kFriend;
    // Builds a local opening message for the new chat, from the own user to the new friend. It is
    // not sent from here: it is inserted first and announced last, so that whoever reacts to the
    // announcement can already find it in the store.
    auto start = std::make_shared<VQMessageObject>();
    start->setType(VQMessageType::kText);
    start->setToUserId(target->userId);
    start->setFromUserId(VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId));
    start->setContent(VQConstant::L(QStringLiteral("VQFriendObject_StartChat")));
    start->setTimeSend(VQClock::nowSeconds());
    start->insert();
    start->updateLastSend(0);
    start->notifyNewMsg();
  }
  // The session has refreshed the receiver's request row; the list shows it.
  getServerData();
}
