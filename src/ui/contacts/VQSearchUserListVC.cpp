/*
 * Searches users by nickname, shows them as tiles in two columns and starts the add-friend steps
 * for the tile pressed. A search resets the paging and requests page 0; reaching the bottom of the
 * scroll area requests the next page, and nearbyAnswer adds its entries to array_ and rebuilds the
 * tiles. generation_ ties an answer to its search, inFlight_ holds back a scroll request while
 * another is pending, and a negative page_ means there are no more pages. A press fetches the user
 * afresh and leaves the decision to actions_. What came of it is kept in answered_ by user id and
 * shown on the tile until a receipt ends the relation.
 */
#include "VQSearchUserListVC.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "TimeUtil.h"
#include "VQButton.h"
#include "VQConnection.h"
#include "VQConstant.h"
#include "VQContactsHost.h"
#include "VQFriendActions.h"
#include "VQFriendHandshake.h"
#include "VQImageView.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQServer.h"
#include "VQStyle.h"
#include "VQUserDefaults.h"
#include "VQValueReader.h"
#include "searchData.h"

namespace {
constexpr int kPanelWidth = 560;
constexpr int kTileHeight = 70;
constexpr int kAvatar = 50;

// Accepts an id given as text or as a number and returns text either way, so the number 10001 and
// the string "10001" become the same key in answered_ and in comparisons.
QString idText(const QJsonValue& value) {
  return value.isString() ? value.toString() : QString::number(VQValueReader::longValue(value));
}
}  // namespace

// ---- tile ----

VQSearchUserItem::VQSearchUserItem(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VQSearchUserItem"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#VQSearchUserItem{background:rgb(240,240,240);}"));
  setFixedHeight(kTileHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(10);
  headImageView_ = VQImageView::makeRound(this, QStringLiteral("headImageView"), kAvatar);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = VQStyle::label(this, QStringLiteral("name"), 14, QColor(0x22, 0x22, 0x22));
  time_ = VQStyle::label(this, QStringLiteral("time"), 11, QColor(0x99, 0x99, 0x99));
  texts->addStretch();
  texts->addWidget(name_);
  texts->addWidget(time_);
  texts->addStretch();
  addFriendBtn_ = new VQButton(this);
  addFriendBtn_->setObjectName(QStringLiteral("addFriendBtn"));
  addFriendBtn_->setFixedHeight(28);
  addFriendBtn_->setMinimumWidth(80);
  VQStyle::actionButton(addFriendBtn_);
  connect(addFriendBtn_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->searchUserItem(this, index_);
  });
  row->addWidget(headImageView_);
  row->addLayout(texts, 1);
  row->addWidget(addFriendBtn_);
}

QString VQSearchUserItem::userId() const { return idText(data_.value(QStringLiteral("userId"))); }

// Computes the button title, so setAnswered has to be called before this. The remembered answer
// replaces only the plain add-friend title; any other title from searchTileTitle wins over it.
void VQSearchUserItem::setData(const QJsonObject& data) {
  data_ = data;
  const QString id = userId();
  QString title = VQFriendHandshake::searchTileTitle(id);
  if (title == QStringLiteral("加为好友") && !answered_.isEmpty()) title = answered_;
  addFriendBtn_->setText(title);
  VQServer::current().getHeadImageLarge(id, headImageView_);
  const QString nickname = data.value(QStringLiteral("nickname")).toString();
  name_->setText(nickname);
  setAccessibleName(nickname);
  addFriendBtn_->setAccessibleName(addFriendBtn_->text() + QLatin1Char(' ') + nickname);
  // A missing loginLog reads as an empty object and a missing loginTime as undefined, so both end
  // in an empty time text.
  const QJsonValue loginTime = data.value(QStringLiteral("loginLog")).toObject().value(QStringLiteral("loginTime"));
  time_->setText(loginTime.isUndefined() ? QString() : TimeUtil::getTimeStrStyle1(VQValueReader::longValue(loginTime)));
  addFriendBtn_->setTextColor(Qt::white);
}

// ---- overlay ----

VQSearchUserListVC::VQSearchUserListVC(QWidget* parent)
    : VQBaseViewController(parent), actions_(new VQFriendActions(this)) {
  setObjectName(QStringLiteral("VQSearchUserListVC"));
  actions_->onOpenChat = [this] { closeBtnAction(); };
  // The tile says at once what the answer did, before the message's receipt reaches the store.
  actions_->onAttentionAnswered = [this](const VQUserBasePtr& target, bool befriended) {
    answered_.insert(target->userId, befriended ? QStringLiteral("发消息")
                                                : VQConstant::L(QStringLiteral("VQFriendObject_WaitPass")));
    reloadItem(target->userId);
  };
}

int VQSearchUserListVC::friendStatus() const { return actions_->friendStatus; }

void VQSearchUserListVC::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  contentView_ = VQStyle::centredPanel(this, QSize(kPanelWidth, 520));

  auto* column = new QVBoxLayout(contentView_);
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(12);
  auto* bar = new QHBoxLayout;
  searchField_ = new QLineEdit(contentView_);
  searchField_->setObjectName(QStringLiteral("searchField"));
  searchField_->setAccessibleName(QStringLiteral("搜索昵称"));
  searchField_->setPlaceholderText(QStringLiteral("昵称"));
  searchField_->setFixedHeight(30);
  searchBtn_ = new VQButton(QStringLiteral("搜索"), contentView_);
  searchBtn_->setObjectName(QStringLiteral("searchBtn"));
  searchBtn_->setAccessibleName(searchBtn_->text());
  searchBtn_->setFixedSize(70, 30);
  VQStyle::actionButton(searchBtn_, 2);
  closeBtn_ = new QPushButton(QStringLiteral("✕"), contentView_);
  closeBtn_->setObjectName(QStringLiteral("closeBtn"));
  closeBtn_->setToolTip(QStringLiteral("关闭"));
  closeBtn_->setAccessibleName(QStringLiteral("关闭"));
  closeBtn_->setFlat(true);
  closeBtn_->setFixedSize(30, 30);
  bar->addWidget(searchField_, 1);
  bar->addWidget(searchBtn_);
  bar->addWidget(closeBtn_);
  column->addLayout(bar);
  connect(searchBtn_, &QPushButton::clicked, this, [this] { searchBtnAction(); });
  // Return in the field starts a search as well.
  connect(searchField_, &QLineEdit::returnPressed, this, [this] { searchBtnAction(); });
  connect(closeBtn_, &QPushButton::clicked, this, [this] { closeBtnAction(); });

  collectionView_ = new QScrollArea(contentView_);
  collectionView_->setObjectName(QStringLiteral("collectionView"));
  collectionView_->setFrameShape(QFrame::NoFrame);
  collectionView_->setWidgetResizable(true);
  collectionView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_ = new QWidget;
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setContentsMargins(5, 5, 5, 0);
  gridLayout_->setHorizontalSpacing(10);
  gridLayout_->setVerticalSpacing(10);
  gridLayout_->setAlignment(Qt::AlignTop);
  collectionView_->setWidget(grid_);
  column->addWidget(collectionView_, 1);
  // Lies over the scroll area outside any layout, hence the fixed geometry. Its width of 520 is
  // the panel's 560 less the 20 pixel margin on each side.
  emptyView_ = VQStyle::label(collectionView_, QStringLiteral("emptyView"), 14, QColor(0x99, 0x99, 0x99));
  emptyView_->setText(QStringLiteral("没有找到相关用户"));
  emptyView_->setAlignment(Qt::AlignCenter);
  emptyView_->setGeometry(0, 60, kPanelWidth - 40, 40);
  emptyView_->hide();

  QScrollBar* bar2 = collectionView_->verticalScrollBar();
  // Both signals are needed: the value changes when the person scrolls, the range when tiles are
  // added or removed.
  connect(bar2, &QScrollBar::valueChanged, this, [this] { prepareForNewDisplay(); });
  connect(bar2, &QScrollBar::rangeChanged, this, [this] { prepareForNewDisplay(); });

  VQNotificationCenter::defaultCenter().addObserver(actions_, VQNote::xmppReceiptNotifaction,
                                                    [this](const VQNotification& n) {
                                                      if (auto m = VQFriendHandshake::friendMessage(n.object)) newReceipt(m);
                                                    });
  actions_->observeOwnTimeouts();
}

// Raising generation_ makes answers still under way from the previous search count as outdated.
// Moving the bar to 0 can call prepareForNewDisplay, but this requests nothing: the bar only moves
// if its maximum is above 0, and 0 is then not the bottom.
void VQSearchUserListVC::searchBtnAction() {
  page_ = 0;
  ++generation_;
  searched_ = true;
  collectionView_->verticalScrollBar()->setValue(0);
  wait()->start();
  requestPage(0);
}

void VQSearchUserListVC::requestPage(int page) {
  searchData criteria;
  criteria.name = searchField_->text();
  criteria.sex = -1;
  const auto task = VQServer::current().nearbyUser(&criteria, false, 0, 0, page, actions_);
  if (!task) return;
  // The page and the search it belongs to go with the request.
  const PageRequest request{generation_, page};
  // Serves as an identity only: it is compared with other tasks and not dereferenced.
  inFlight_ = task.get();
  const VQConnection* sent = task.get();
  actions_->expect(task, [this, request, sent](const QJsonObject*, const QJsonArray* list) {
    // Runs for outdated answers too, and before the new tiles are built, so that a finished
    // request no longer holds back the next page.
    pageArrived(sent);
    nearbyAnswer(request, list);
  }, [this, sent] { pageArrived(sent); });
}

// Clears the marker only for the task it names. If a second search has replaced request A with B,
// the late answer to A leaves B marked as pending.
void VQSearchUserListVC::pageArrived(const VQConnection* task) {
  if (inFlight_ == task) inFlight_ = nullptr;
}

void VQSearchUserListVC::prepareForNewDisplay() {
  // Layout changes alone can bring control here, so nothing is requested before the first search,
  // after the last page or while a page is pending.
  if (!searched_ || page_ < 0 || inFlight_) return;
  const QScrollBar* bar = collectionView_->verticalScrollBar();
  // The bar is at the bottom when its value equals its maximum. A list that fits the view has both
  // at 0 and therefore passes as well.
  if (bar->value() < bar->maximum()) return;
  ++page_;
  requestPage(page_);
}

// Page 0 replaces the results and decides on the empty hint; later pages are appended. A null list
// counts as zero entries.
void VQSearchUserListVC::nearbyAnswer(const PageRequest& request, const QJsonArray* list) {
  if (request.generation != generation_) return;  // the answer of an earlier search
  const int count = list ? list->size() : 0;
  if (request.page < 1) {
    array_.clear();
    emptyView_->setVisible(count == 0);
  }
  if (list)
    for (const QJsonValue& entry : *list) array_.push_back(entry.toObject());
  // A page that is not full is the last one. If the final page happens to be exactly full, one
  // more request follows; its empty answer adds nothing and ends the paging here.
  if (count < kPageSize) page_ = -1;
  // Done before the queued check below, which then runs from the event loop rather than in the
  // middle of this rebuild.
  reloadData();
  wait()->stop();
  // A short list that does not fill the view asks for the next page at once.
  if (page_ >= 0) QMetaObject::invokeMethod(this, [this] { prepareForNewDisplay(); }, Qt::QueuedConnection);
}

void VQSearchUserListVC::reloadData() {
  for (VQSearchUserItem* item : items_) item->deleteLater();
  items_.clear();
  // Gives (560 - 60) / 2 = 250. Two tiles, the 10 pixel gap and the grid's 5 pixel side margins
  // make 520, the width inside the panel's margins.
  const int tileWidth = (kPanelWidth - 60) / 2;
  for (size_t i = 0; i < array_.size(); ++i) {
    auto* item = new VQSearchUserItem(grid_);
    item->setFixedWidth(tileWidth);
    item->setIndex(int(i));
    item->setDelegate(this);
    // Set before setData, which reads it while choosing the button title.
    item->setAnswered(answered_.value(idText(array_[i].value(QStringLiteral("userId")))));
    item->setData(array_[i]);
    // Fills the grid row by row: index 3 goes to row 1, column 1.
    gridLayout_->addWidget(item, int(i) / 2, int(i) % 2);
    items_.push_back(item);
  }
}

// Refreshes tiles in place instead of rebuilding the grid. The loop does not stop at the first
// match, so a user listed twice is updated in both tiles.
void VQSearchUserListVC::reloadItem(const QString& userId) {
  for (VQSearchUserItem* item : items_)
    if (item->userId() == userId) {
      item->setAnswered(answered_.value(userId));
      item->setData(item->data());
    }
}

void VQSearchUserListVC::searchUserItem(VQSearchUserItem* item, int index) {
  actionIndex_ = index;
  const QString id = item->userId();
  // The own account is refused before any request is made.
  if (id == VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId)) {
    VQContactsHost::alert(QStringLiteral("不能添加自己为好友"));
    return;
  }
  actions_->expect(VQServer::current().getUser(id, actions_),
                   [this](const QJsonObject* dict, const QJsonArray*) { userAnswer(dict); });
}

// Decides on the freshly fetched relation, not on the search entry. A null dict leaves a default
// user with status kNone and no block.
void VQSearchUserListVC::userAnswer(const QJsonObject* dict) {
  auto user = std::make_shared<VQUserObject>();
  if (dict) user->getDataFromDict(*dict);
  user_ = user;
  // Set before the decision starts, so that friendStatus() already describes this user while it
  // runs.
  actions_->friendStatus = user->status.value_or(VQFriendStatus::kNone);
  actions_->runAddFriendDecision(user, user->isBeenBlack.value_or(false), user->userId);
}

void VQSearchUserListVC::newReceipt(const std::shared_ptr<VQMessageObject>& message) {
  // Only a message this overlay sent concerns its target, which travelled with the message.
  const VQUserBasePtr target = actions_->takeSent(*message);
  const auto r = VQFriendHandshake::receiptReaction(VQFriendHandshake::Screen::Search, message->type(), target != nullptr);
  if (!target) return;
  // Each part of the reaction is optional and an absent one changes nothing. An absent
  // friendStatus also differs from kNone, so the remembered answer is dropped only when the
  // reaction names kNone explicitly.
  if (r.targetStatus) target->status = *r.targetStatus;
  if (r.friendStatus) actions_->friendStatus = *r.friendStatus;
  // A relation ended: the local lists speak again.
  if (r.friendStatus == VQFriendStatus::kNone) answered_.remove(target->userId);
  VQFriendHandshake::applyShared(r, target->userId);
  // Comes last because the tile reads answered_ again while it is refreshed.
  if (r.reload) reloadItem(target->userId);
}

void VQSearchUserListVC::closeBtnAction() { VQContactsHost::close(this); }
