#pragma once
// The middle pane of the conversations and groups tabs.
//
// Conversations tab: one row per recent conversation from the store, pinned first, kept current by
// the session's announcements, with the unread total handed to the main window's badge. Choosing a
// row posts the conversation selection payload ("kMessageCellActionNotification" with {"userObj":
// the pair, "isRight": the sub-list flag}); the new-friend row "10001" shows the verification panel
// instead.
//
// Groups tab: "我的群组" (every group I belong to, saved to the store) or "全部群组" (all groups,
// paged), with joining, leaving and dissolving. In every tab an avatar click opens the profile or
// the group settings, and friend-protocol receipts and room notices keep local state in step.
//
// The rows and the unread total live in a VQConversationList, addressed by conversation key (user
// id or room JID); the table renders it, and the row menu keeps the key of the row it was opened
// on, so a row that moves in between (a message lifts another row to the top) is never mistaken.
//
// Which tab is shown is never kept here: every handler asks the main window at the moment it runs.
//
// Every server answer is matched to the request that asked for it: a page answer is used only for
// the sub-list that asked (and only while the groups tab is shown), and what a "room/get" was for
// (the settings overlay, or leaving / dissolving) and the row it was for travel with that request.

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <functional>
#include <optional>
#include <vector>

#include "VQBaseViewController.h"
#include "VQConversationList.h"
#include "VQMainViewController.h"
#include "VQMessageCellDelegate.h"
#include "VQMsgAndUserObject.h"
#include "VQRoomObject.h"
#include "VQRoomObjectDelegate.h"
#include "VQRowTableDataSource.h"
#include "VQServerResult.h"
#include "VQStyle.h"

class QLabel;
class QMenu;
class QPushButton;
class VQMessageCell;
class VQMyGroupInfoScreen;
class VQRoomRemind;
class VQRowTable;
class VQUserInfoScreen;
class roomData;

class VQMessageViewController : public VQBaseViewController,
                                public VQServerResult,
                                public VQRoomObjectDelegate,
                                public VQMessageCellDelegate,
                                private VQRowTableDataSource {
  Q_OBJECT
 public:
  static inline const QColor kBackgroundColor = VQStyle::kListBackground;
  static constexpr int kStripHeight = 30;
  static constexpr int kMyGroupsPageSize = 1000;

  explicit VQMessageViewController(VQMainViewController* owner, QWidget* parent = nullptr);
  ~VQMessageViewController() override;

  // ---- state ----
  const std::vector<VQMsgAndUserPtr>& array() const { return list_->rows(); }
  // The widget-free list the table renders.
  VQConversationList* conversationList() const { return list_; }
  int msgTotal() const { return list_->unreadTotal(); }
  bool isRight() const { return isRight_; }
  int groupPage() const { return groupPage_; }
  bool isPageInFlight() const { return pageTask_.lock() != nullptr; }
  const VQMsgAndUserPtr& userObj() const { return userObj_; }
  void setUserObj(const VQMsgAndUserPtr& row) { userObj_ = row; }
  VQBaseViewController* friendVC() const { return friendVC_; }
  VQBaseViewController* searchListVC() const { return searchListVC_; }
  VQBaseViewController* createGroupVC() const { return createGroupVC_; }
  VQUserInfoScreen* userInfoVC() const;
  VQMyGroupInfoScreen* myGroupInfoVC() const;
  // The number of full reloads from the store so far (the flood benchmark reads it).
  int reloadCount() const { return reloadCount_; }

  // ---- outlets ----
  VQRowTable* tableView() const { return tableView_; }
  QWidget* headerView() const { return headerView_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QWidget* selectContentView() const { return selectContentView_; }
  int selectContentViewHeight() const;
  QPushButton* selectLeftBtn() const { return selectLeftBtn_; }
  QPushButton* selectRightBtn() const { return selectRightBtn_; }
  QPushButton* addBtn() const { return addBtn_; }
  // The row menu last popped up; menuNeedsUpdate() fills it for the row it was opened on.
  QMenu* rowMenu() const { return rowMenu_; }
  // The key of the row the menu was opened on (null: empty space).
  QString menuKey() const { return menuKey_; }
  VQMessageCell* cellAtRow(int row) const;

  // ---- conversations ----
  void getServerData();
  void getTotalNewMsgCount();
  void doRefresh(const std::shared_ptr<VQMessageObject>& message, bool showNumber);
  void tableViewSelectionDidChange();
  void menuNeedsUpdate(QMenu* menu);
  // The menu's action for the conversation or group of key, wherever its row is now.
  void menuDeleteAction(const QString& key);  // asks first
  void deleteConversation(const QString& key);
  void addFriendBtnAction();

  // ---- notification handlers ----
  void newMsgCome(const VQNotification& note);
  void newMsgSend(const VQNotification& note);
  void allMsgCome(const VQNotification& note);
  void messageLastContentRefresh(const VQNotification& note);
  void messageBtnActionNotif(const VQNotification& note);
  void roomNotifaction(const VQNotification& note);
  void groupBtnActionNotif(const VQNotification& note);
  void newReceipt(const VQNotification& note);
  void onReceiveRoomRemind(const VQNotification& note);
  void delBlackNotif(const VQNotification& note);
  void onQuitRoom(const VQNotification& note);

  // ---- groups ----
  void selectLeftBtnAction();
  void selectRightBtnAction();
  void getGroupData();
  // The table scrolled or was resized: at the bottom of "全部群组", the next page.
  void prepareForNewDisplay();

  // VQMessageCellDelegate
  void messageCell(VQMessageCell* cell, qint64 headImageAction) override;
  // VQRoomObjectDelegate
  void xmppRoomDidJoin(QXmppMucRoom* room) override;
  void xmppRoomDidLeave(QXmppMucRoom* room) override;
  void xmppRoomDidDestroy(QXmppMucRoom* room) override;

 protected:
  void viewDidLoad() override;

 private:
  // VQRowTableDataSource
  int numberOfRows() const override { return list_->count(); }
  QString keyForRow(int row) const override;
  VQTableRowView* makeRowView(QWidget* parent) override;
  void fillRowView(VQTableRowView* view, int row) override;
  QString accessibleTextOfRow(int row) const override;

  VQShowType showType() const;
  static QString myUserId();
  int rowOf(const QString& userId) const;
  void reloadTable();
  // Selects the row without running the selection handler.
  void selectQuietly(int row);
  void postSelection(const VQMsgAndUserPtr& pair);
  void showFriendPanel(bool shown);

  // groups
  void selectSubList(bool right);
  void requestPage(int page);
  void pageAnswered(bool isRight, int page, const QJsonArray* array);
  void askForMoreWhileShort();
  bool contentShorterThanView() const;
  // What "room/get" was asked for: the settings of the row's group, or leaving it.
  enum class RoomIntent { OpenSettings, LeaveOrDissolve };
  void roomGetAnswered(RoomIntent intent, const VQMsgAndUserPtr& row, const QJsonObject& data);
  void leaveAnswered(const VQMsgAndUserPtr& row, const std::shared_ptr<roomData>& room, bool dissolved);
  // The request's answer goes to done alone; a failure stops the busy overlay after its alert.
  void expect(const std::shared_ptr<VQConnection>& task, std::function<void(const QJsonObject*)> done);
  // "我的群组" in the groups tab; elsewhere the conversations, so that list never stays empty.
  void showMyGroupsOrReload();
  void showAllGroupsOrReload();
  void joinAndChat(const VQMsgAndUserPtr& row);
  void leaveOrDissolve(const VQMsgAndUserPtr& row);
  void replaceOverlay(QPointer<VQBaseViewController>& holder, VQBaseViewController* overlay);

  // receipts and notices
  bool isUserObjContact(const QString& userId) const;

  QPointer<VQMainViewController> owner_;
  VQConversationList* list_ = nullptr;
  QString menuKey_;
  bool isRight_ = false;
  int groupPage_ = 0;
  VQMsgAndUserPtr userObj_;
  VQRoomPtr chatRoom_;
  std::shared_ptr<roomData> room_;
  QString roomJid_;
  int reloadCount_ = 0;
  bool quietSelection_ = false;

  // The page in flight; a newer request replaces it and the older answer is dropped.
  std::weak_ptr<VQConnection> pageTask_;
  int nextPage_ = 0;  // the page the next "load more" asks for: one past the last answered
  // Rooms joined through "加入群组并聊天", each with the row whose chat opens once it is joined.
  std::vector<std::pair<VQRoomPtr, VQMsgAndUserPtr>> joining_;

  QPointer<VQBaseViewController> friendVC_;
  QPointer<VQBaseViewController> searchListVC_;
  QPointer<VQBaseViewController> createGroupVC_;
  QPointer<VQBaseViewController> userInfoVC_;
  QPointer<VQBaseViewController> myGroupInfoVC_;

  VQRowTable* tableView_ = nullptr;
  QWidget* headerView_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QWidget* selectContentView_ = nullptr;
  QPushButton* selectLeftBtn_ = nullptr;
  QPushButton* selectRightBtn_ = nullptr;
  QPushButton* addBtn_ = nullptr;
  QPointer<QMenu> rowMenu_;
};
