/*
 * Shows the friends and the blacklist as one flat table and carries out the actions on them.
 * getArrayData reads both lists from the store, layoutRows turns them and the open flags in
 * sectionShown_ into rows_, and the table then asks for heights, keys and views by row number.
 * Clicks travel back through the header and tile delegates or the table's signals. A delete,
 * blacklist or un-blacklist goes through friendAction to the server, with the affected user kept
 * in actions_ until newReceipt takes it out again. rows_ holds indexes into the two lists, so a
 * change to either list must be followed by layoutRows.
 */
#include "VQFriendViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "TimeUtil.h"
#include "VQContactsHost.h"
#include "VQFriendActions.h"
#include "VQFriendHandshake.h"
#include "VQImageView.h"
#include "VQImages.h"
#include "VQMainViewHost.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQReceiptAlerts.h"
#include "VQSearchUserListVC.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQStyle.h"
#include "VQUserInfoViewController.h"
#include "VQConfirm.h"

namespace {
constexpr int kHeaderHeight = 40;
constexpr int kTileHeight = 70;
constexpr int kAvatar = 44;
// Indexed by section number: 0 is the friends, 1 the blacklist. sectionShown_, section() and the
// menu choice in menuForItem rely on the same order.
const char* const kSectionNames[2] = {"好友", "黑名单"};

// One row of the table: a section header or a contact tile.
class VQFriendRow : public VQTableRowView {
 public:
  // Builds both the header and the tile, so that one row view can serve either kind of row;
  // showHeader must then pick one before the row is seen.
  explicit VQFriendRow(QWidget* parent) : VQTableRowView(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    header = new VQFriendHeaderView(this);
    item = new VQFriendItem(this);
    stack->addWidget(header);
    stack->addWidget(item);
  }
  // Hiding the unused widget takes it out of the layout, so the other fills the row. Headers draw
  // no selection, in line with selectionChanged, which ignores them.
  void showHeader(bool isHeader) {
    header->setVisible(isHeader);
    item->setVisible(!isHeader);
    setDrawsSelection(!isHeader);
  }
  VQFriendHeaderView* header;
  VQFriendItem* item;

 protected:
  void drawSelection(QPainter& painter, const QRect& rect) override { painter.fillRect(rect, QColor(220, 220, 220)); }
};
}  // namespace

// ---- header ----

VQFriendHeaderView::VQFriendHeaderView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VQFriendHeaderView"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute. The
  // id selector in the sheet below keeps the grey from spreading to the child labels.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#VQFriendHeaderView{background:rgb(240,240,240);}"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 14, 0);
  row->setSpacing(8);
  arrow_ = new QLabel(this);
  arrow_->setObjectName(QStringLiteral("arrowImageView"));
  arrow_->setFixedSize(14, 14);
  title_ = VQStyle::label(this, QStringLiteral("title"), 13, QColor(0x33, 0x33, 0x33));
  num_ = VQStyle::label(this, QStringLiteral("num"), 12, QColor(0x99, 0x99, 0x99));
  row->addWidget(arrow_);
  row->addWidget(title_, 1);
  row->addWidget(num_);
}

// Overwrites all the state of the header, since the same view may have shown another section
// before. The delegate is a plain pointer that is not owned and must outlive the clicks.
void VQFriendHeaderView::fill(int index, const QString& title, int count, bool isShow,
                              VQFriendHeaderViewDelegate* delegate) {
  index_ = index;
  isShow_ = isShow;
  delegate_ = delegate;
  title_->setText(title);
  num_->setText(QString::number(count));
  setAccessibleName(title);
  drawArrow();
}

QString VQFriendHeaderView::arrowImageName() const {
  return isShow_ ? QStringLiteral("set_list_down") : QStringLiteral("set_list_next");
}

void VQFriendHeaderView::drawArrow() { arrow_->setPixmap(VQImages::pixmap(arrowImageName(), QSize(14, 14), devicePixelRatioF())); }

// The flag is flipped before the delegate is told, because friendHeaderView reads the new state
// back through isShow(). The controller then rebuilds the rows, which may refill this very header.
void VQFriendHeaderView::btnAction() {
  isShow_ = !isShow_;
  drawArrow();
  if (delegate_) delegate_->friendHeaderView(this, index_);
}

// Accepting the press for the other buttons too stops it from travelling on to the parent widgets,
// so a click on a header does not reach the row beneath.
void VQFriendHeaderView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) btnAction();
  event->accept();
}

// ---- tile ----

VQFriendItem::VQFriendItem(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VQFriendItem"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(10);
  headImageView_ = VQImageView::makeRound(this, QStringLiteral("headImageView"), kAvatar);
  headImageView_->setTarget(this);
  // index_ and delegate_ are read when the click happens, not when the handler is made, so a tile
  // that has been refilled reports the entry it shows now.
  headImageView_->setAction(VQImageView::handler([this](VQImageView*) {
    if (delegate_) delegate_->friendItem(this, index_);
  }));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* top = new QHBoxLayout;
  name_ = VQStyle::label(this, QStringLiteral("name"), 14, QColor(0x22, 0x22, 0x22));
  time_ = VQStyle::label(this, QStringLiteral("time"), 11, QColor(0xAA, 0xAA, 0xAA));
  top->addWidget(name_, 1);
  top->addWidget(time_);
  lastContent_ = VQStyle::label(this, QStringLiteral("lastContent"), 12, QColor(0xAA, 0xAA, 0xAA));
  // The stretch here and the one after the second line keep the two text lines vertically centred
  // beside the avatar.
  texts->addStretch();
  texts->addLayout(top);
  texts->addWidget(lastContent_);
  texts->addStretch();
  row->addWidget(headImageView_);
  row->addLayout(texts, 1);
  // The separator is in no layout; resizeEvent places it by hand so that it can lie over the
  // bottom edge of the tile.
  lineView_ = new QWidget(this);
  lineView_->setObjectName(QStringLiteral("lineView"));
  lineView_->setAttribute(Qt::WA_StyledBackground);
  lineView_->setStyleSheet(QStringLiteral("background:rgb(230,230,230);"));
  lineView_->setFixedHeight(1);
}

// userObj and its user must not be null, while the message may be. An entry with a room id gets
// the shared group picture, and any other has its avatar fetched into the image view by user id.
void VQFriendItem::setUserObj(const VQMsgAndUserPtr& userObj) {
  userObj_ = userObj;
  const VQUserPtr& user = userObj->user;
  if (!user->roomId.isEmpty())
    headImageView_->setImage(VQImages::named(QStringLiteral("groupImage"), QSize(kAvatar, kAvatar)));
  else
    VQServer::current().getHeadImageSmall(user->userId, headImageView_);
  VQStyle::setElidedText(name_, user->userNickname);
  setAccessibleName(user->userNickname);
  headImageView_->setAccessibleName(user->userNickname);
  VQStyle::setElidedText(lastContent_, userObj->message ? userObj->message->getLastContent() : QString());
  // The time comes from the message if it has one, else from the creation time of the user. With
  // neither, the label is cleared so that a reused tile does not keep the time of its former
  // contact.
  if (userObj->message && userObj->message->timeSend())
    time_->setText(TimeUtil::getTimeStrStyle1(qint64(*userObj->message->timeSend())));
  else if (user->timeCreate)
    time_->setText(TimeUtil::formatDate(QDateTime::fromMSecsSinceEpoch(qint64(*user->timeCreate * 1000)),
                                        QStringLiteral("MM-dd HH:mm")));
  else
    time_->clear();
}

void VQFriendItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Starts under the left margin and runs to the right edge: a tile of 280 by 70 gets a line at x
  // 12, y 69, 268 wide.
  lineView_->setGeometry(12, height() - 1, width() - 12, 1);
}

// ---- list ----

VQFriendViewController::VQFriendViewController(QWidget* parent)
    : VQBaseViewController(parent), actions_(new VQFriendActions(this)), alerts_(new VQFriendAlerts(this)) {
  setObjectName(QStringLiteral("VQFriendViewController"));
}

// The two cards are created without a parent, so they are deleted here. They are held in
// QPointers, which turn null if a card has already been destroyed elsewhere, and deleting null
// does nothing.
VQFriendViewController::~VQFriendViewController() {
  delete userInfoVC_;
  delete searchListVC_;
}

void VQFriendViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  headerView_ = new QWidget(this);
  headerView_->setObjectName(QStringLiteral("headerView"));
  headerView_->setAttribute(Qt::WA_StyledBackground);
  headerView_->setStyleSheet(QStringLiteral("#headerView{background:rgb(249,253,255);}"));
  headerView_->setFixedHeight(56);
  auto* bar = new QHBoxLayout(headerView_);
  bar->setContentsMargins(14, 0, 10, 0);
  auto* title = VQStyle::label(headerView_, QStringLiteral("titleLabel"), 16, QColor(0x22, 0x22, 0x22));
  title->setText(QStringLiteral("联系人"));
  addBtn_ = new QPushButton(headerView_);
  addBtn_->setObjectName(QStringLiteral("addBtn"));
  addBtn_->setIcon(VQImages::icon(QStringLiteral("add")));
  addBtn_->setIconSize(QSize(20, 20));
  addBtn_->setFlat(true);
  addBtn_->setFixedSize(30, 30);
  addBtn_->setToolTip(QStringLiteral("添加好友"));
  addBtn_->setAccessibleName(QStringLiteral("添加好友"));
  connect(addBtn_, &QPushButton::clicked, this, [this] { addFriendBtnAction(); });
  bar->addWidget(title, 1);
  bar->addWidget(addBtn_);
  column->addWidget(headerView_);

  collectionView_ = new VQRowTable(this);
  collectionView_->setObjectName(QStringLiteral("collectionView"));
  collectionView_->setFrameShape(QFrame::NoFrame);
  collectionView_->setRowHeight(kTileHeight);
  column->addWidget(collectionView_, 1);
  connect(collectionView_, &VQRowTable::selectionChanged, this, [this] { selectionChanged(); });
  connect(collectionView_, &VQRowTable::rowMenuRequested, this, [this](int row, const QPoint& pos) {
    // Headers have an item of -1 and offer no menu. The row number is checked against rows_ before
    // it is used as an index.
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].item < 0) return;
    // popup returns at once instead of waiting for a choice, so the menu has to live on after this
    // handler; menu_ keeps track of it.
    if (QMenu* menu = menuForItem(rows_[size_t(row)].section, rows_[size_t(row)].item)) menu->popup(pos);
  });

  getArrayData();
  // The service has ended the friendship: the contact goes at once, even while the other is
  // offline and the receipt of the message telling them is far off. The receipt then finds the
  // contact gone and its alert shown.
  actions_->onMessageAnswered = [this](VQFriendHandshake::FriendAction action, const VQUserBasePtr& target,
                                       const QString& messageId) {
    // The two blacklist actions are not settled here; they wait for their receipt in newReceipt.
    if (action != VQFriendHandshake::FriendAction::DeleteFriend) return;
    target->status = VQFriendStatus::kNone;
    VQUserObject::deleteUserAndMsg(target->userId);
    // A stand-alone message with the id and type of the one sent is enough for showOnce, which
    // ties the alert to that message.
    VQMessageObject sent;
    sent.setMessageId(messageId);
    sent.setType(VQAddFriendMsgType::kDeleteFriend);
    VQReceiptAlerts::showOnce(
        sent, VQFriendHandshake::receiptAlertKey(sent.type(), VQFriendHandshake::signedInAsSpecialAccount()));
    // Must follow deleteUserAndMsg, since the list is read from the store and would otherwise
    // still hold the contact.
    getArrayData();
  };
  VQNotificationCenter::defaultCenter().addObserver(actions_, VQNote::xmppReceiptNotifaction,
                                                    [this](const VQNotification& n) {
                                                      // Notifications from which friendMessage gets no
                                                      // message are dropped.
                                                      if (auto m = VQFriendHandshake::friendMessage(n.object)) newReceipt(m);
                                                    });
}

void VQFriendViewController::showEvent(QShowEvent* event) {
  // Taken before the base handler runs: if the view was not loaded yet, the first read is left to
  // viewDidLoad, and the store is not read twice for one showing.
  const bool loaded = isViewLoaded();
  VQBaseViewController::showEvent(event);
  if (loaded) getArrayData();
}

void VQFriendViewController::getArrayData() {
  friendArr_.clear();
  blackArr_.clear();
  // Pairs a user with a fresh message whose content is the user id; the tile takes its second line
  // from that message.
  auto entry = [](const VQUserPtr& user) {
    auto message = std::make_shared<VQMessageObject>();
    message->setContent(user->userId);
    return VQMsgAndUserObject::unionWithMessage(message, user);
  };
  const VQUserPtr store = VQUserObject::sharedInstance();
  for (const VQUserPtr& user : store->fetchAllFriendsFromLocal()) friendArr_.push_back(entry(user));
  for (const VQUserPtr& user : store->fetchAllBlackFromLocal()) blackArr_.push_back(entry(user));
  layoutRows();
}

// Flattens the sections into rows_. A header is added even for a closed or empty section, so it
// can always be clicked. With three friends open and two blacklisted closed, the rows are (0,-1),
// (0,0), (0,1), (0,2), (1,-1): the second header is row 4 and its tiles have no row.
void VQFriendViewController::layoutRows() {
  rows_.clear();
  for (int s = 0; s < 2; ++s) {
    rows_.push_back({s, -1});
    if (sectionShown_[s])
      for (int i = 0; i < int(section(s).size()); ++i) rows_.push_back({s, i});
  }
  // Setting the data source again is how the table learns of the new rows. The check allows a call
  // before viewDidLoad has made the table.
  if (collectionView_) collectionView_->setDataSource(this);
}

// Names a row by what it shows and not by its position, so a contact keeps its key when others are
// added or removed above it. The section is part of the key, so moving from friends to blacklist
// gives a new one, such as "0:7" becoming "1:7".
QString VQFriendViewController::keyForRow(int row) const {
  const Row& r = rows_.at(size_t(row));
  if (r.item < 0) return QStringLiteral("header:%1").arg(r.section);
  return QStringLiteral("%1:%2").arg(r.section).arg(section(r.section).at(size_t(r.item))->user->userId);
}

VQTableRowView* VQFriendViewController::makeRowView(QWidget* parent) { return new VQFriendRow(parent); }

void VQFriendViewController::fillRowView(VQTableRowView* view, int row) {
  // The cast holds because makeRowView creates nothing but VQFriendRow.
  auto* cell = static_cast<VQFriendRow*>(view);
  const Row& r = rows_.at(size_t(row));
  cell->showHeader(r.item < 0);
  if (r.item < 0) {
    cell->header->fill(r.section, QString::fromUtf8(kSectionNames[r.section]), int(section(r.section).size()),
                       sectionShown_[r.section], this);
    cell->setAccessibleName(cell->header->accessibleName());
    return;
  }
  cell->item->setDelegate(this);
  cell->item->setIndex(r.item);
  cell->item->setProperty("section", r.section);
  cell->item->setUserObj(section(r.section).at(size_t(r.item)));
  cell->setAccessibleName(cell->item->accessibleName());
}

QString VQFriendViewController::accessibleTextOfRow(int row) const {
  const Row& r = rows_.at(size_t(row));
  if (r.item < 0) return QString::fromUtf8(kSectionNames[r.section]);
  return section(r.section).at(size_t(r.item))->user->userNickname;
}

// With both sections closed the rows add up to 80; opening one with three tiles makes it 40 + 3 *
// 70 + 40 = 290.
int VQFriendViewController::heightOfRow(int row) const {
  return rows_.at(size_t(row)).item < 0 ? kHeaderHeight : kTileHeight;
}

int VQFriendViewController::rowOfHeader(int s) const { return rowOfItem(s, -1); }

// A linear search through rows_, where an item of -1 finds the header. Tiles of a closed section
// are not in rows_ and give -1.
int VQFriendViewController::rowOfItem(int s, int item) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].section == s && rows_[i].item == item) return int(i);
  return -1;
}

VQFriendHeaderView* VQFriendViewController::headerAt(int s) const {
  auto* row = static_cast<VQFriendRow*>(collectionView_->viewAtRow(rowOfHeader(s)));
  return row ? row->header : nullptr;
}

VQFriendItem* VQFriendViewController::itemAt(int s, int item) const {
  const int r = rowOfItem(s, item);
  auto* row = r < 0 ? nullptr : static_cast<VQFriendRow*>(collectionView_->viewAtRow(r));
  return row ? row->item : nullptr;
}

// The header has already flipped its own flag; copying it here makes it last, because fillRowView
// sets headers from sectionShown_.
void VQFriendViewController::friendHeaderView(VQFriendHeaderView* header, int index) {
  sectionShown_[index] = header->isShow();
  layoutRows();
}

QMenu* VQFriendViewController::menuForItem(int s, int item) {
  if (item < 0 || item >= int(section(s).size())) return nullptr;
  // The service's own accounts cannot be unfriended or blacklisted.
  if (VQFriendHandshake::isSystemAccount(*section(s).at(size_t(item))->user)) return nullptr;
  // Deletion is deferred to the event loop, so the old menu may still be finishing an action or
  // closing when the new one is made.
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("friendMenu"));
  if (s == 0) {
    menu_->addAction(QStringLiteral("删除好友"), this, [this, item] { delFriendAction(item); })->setData(item);
    menu_->addAction(QStringLiteral("加入黑名单"), this, [this, item] { addBlackAction(item); })->setData(item);
  } else {
    menu_->addAction(QStringLiteral("取消黑名单"), this, [this, item] { delBlackAction(item); })->setData(item);
  }
  return menu_;
}

void VQFriendViewController::delFriendAction(int item) { friendAction(0, item, 0); }
void VQFriendViewController::addBlackAction(int item) { friendAction(0, item, 1); }
void VQFriendViewController::delBlackAction(int item) { friendAction(1, item, 2); }

// which is 0 for delete, 1 for blacklist and anything else for un-blacklist. Range and system
// account are checked again here, because the public actions can be called without going through
// menuForItem.
void VQFriendViewController::friendAction(int s, int item, int which) {
  if (item < 0 || item >= int(section(s).size())) return;
  userObj_ = section(s).at(size_t(item));
  const VQUserPtr& user = userObj_->user;
  if (VQFriendHandshake::isSystemAccount(*user)) return;
  VQServer& server = VQServer::current();
  switch (which) {
    case 0: {
      QPointer<VQFriendViewController> self(this);
      // The answer may come after this controller is gone, hence the QPointer. user is captured as
      // a shared pointer copy, so the contact asked about stays the same even if the lists are
      // reloaded or userObj_ changes meanwhile.
      VQConfirm::deleteFriend(user->userNickname, [self, user] {
        if (self)
          self->actions_->sentFor(VQServer::current().delFriend(user->userId, self->actions_),
                                  VQFriendHandshake::FriendAction::DeleteFriend, user);
      });
      break;
    }
    case 1:
      actions_->sentFor(server.addBlacklist(user->userId, actions_), VQFriendHandshake::FriendAction::AddBlacklist, user);
      break;
    default:
      actions_->sentFor(server.delBlacklist(user->userId, actions_), VQFriendHandshake::FriendAction::RemoveBlacklist, user);
      break;
  }
}

// Asks the server for the full profile first; the card is not opened until userAnswer has the
// reply. A tile that has not been filled yet has no user and is ignored.
void VQFriendViewController::friendItem(VQFriendItem* item, int) {
  if (!item->userObj()) return;
  wait()->start();
  actions_->expect(VQServer::current().getUser(item->userObj()->user->userId, actions_),
                   [this](const QJsonObject* dict, const QJsonArray*) { userAnswer(dict); });
}

// Replaces an open card instead of reusing it. Without a dict the card is given an empty user. The
// card is presented before setUser is called on it.
void VQFriendViewController::userAnswer(const QJsonObject* dict) {
  auto user = std::make_shared<VQUserObject>();
  if (dict) user->getDataFromDict(*dict);
  if (userInfoVC_) {
    VQContactsHost::close(userInfoVC_);
    userInfoVC_->deleteLater();
  }
  userInfoVC_ = new VQUserInfoViewController;
  VQContactsHost::present(VQMainViewHost::overlayHost(this), userInfoVC_);
  userInfoVC_->setUser(user);
  wait()->stop();
}

void VQFriendViewController::selectionChanged() {
  const int row = collectionView_->selectedRow();
  if (row < 0 || row >= int(rows_.size())) return;
  // Row and entry are copied, not referenced, because an observer of the notification could reload
  // the list and so invalidate references into rows_ or the section.
  const Row r = rows_[size_t(row)];
  if (r.item < 0) return;
  const VQMsgAndUserPtr entry = section(r.section).at(size_t(r.item));
  // The flag in the payload is true for a blacklisted contact.
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                             VQSelectionPayload::make(entry, r.section == 1));
}

void VQFriendViewController::addFriendBtnAction() {
  if (searchListVC_) {
    VQContactsHost::close(searchListVC_);
    searchListVC_->deleteLater();
  }
  searchListVC_ = new VQSearchUserListVC;
  VQContactsHost::present(VQMainViewHost::overlayHost(this), searchListVC_);
}

// target is null if this list did not send the message. The reaction is worked out from the type
// and that fact, then the target's status and the shared effects are applied, and the reload comes
// last so that it reads the store after them.
void VQFriendViewController::newReceipt(const std::shared_ptr<VQMessageObject>& message) {
  // The target travelled with the message this list sent; messages of other screens only reload.
  const VQUserBasePtr target = actions_->takeSent(*message);
  const auto r =
      VQFriendHandshake::receiptReaction(VQFriendHandshake::Screen::ContactsList, message->type(), target != nullptr);
  if (target) {
    if (r.targetStatus) target->status = *r.targetStatus;
    VQFriendHandshake::applyShared(r, target->userId);
  }
  if (r.reload) getArrayData();
}
