#pragma once
// The group settings overlay: the group's name and notice (edited in place), its creation time,
// the member count, the member grid with removal badges by role, adding members through the
// picker, the removal mode, and one button: dissolve for the creator, quit for a member, or join
// and chat when the user is not in the group's room. The button acts by the title it shows.

#include <QHash>
#include <QPointer>

#include "VQMyGroupInfoScreen.h"
#include "VQRoomObject.h"
#include "VQRoomObjectDelegate.h"
#include "VQSelectUserViewController.h"
#include "VQServerResult.h"
#include "VQUserObject.h"
#include "VQMsgAndUserObject.h"
#include "roomData.h"

class QLabel;
class QLineEdit;
class QPushButton;
class VQButton;
class VQMemberGrid;

class VQMyGroupInfoVC : public VQMyGroupInfoScreen, public VQServerResult, public VQRoomObjectDelegate {
  Q_OBJECT
 public:
  static inline const QString kJoinTitle = QStringLiteral("加入群组并聊天");
  static inline const QString kQuitTitle = QStringLiteral("退出群聊");

  explicit VQMyGroupInfoVC(QWidget* parent = nullptr);
  ~VQMyGroupInfoVC() override;

  void setUserObj(const VQMsgAndUserPtr& userObj) override { userObj_ = userObj; }
  void setChatRoom(VQRoomObject* chatRoom) override { chatRoom_ = chatRoom; }
  void setRoom(const std::shared_ptr<roomData>& room) override;

  const VQMsgAndUserPtr& userObj() const { return userObj_; }
  VQRoomObject* chatRoom() const { return chatRoom_; }
  const std::shared_ptr<roomData>& room() const { return room_; }
  const VQUserList& selectUserArr() const { return selectUserArr_; }
  bool delMode() const { return delMode_; }
  VQSelectUserViewController* selectUserVC() const { return selectUserVC_; }
  // The signed-in user's role in the room (1 owner, 2 administrator), if any.
  std::optional<int> myRole() const;
  bool isCreator() const;

  QWidget* contentView() const { return contentView_; }
  QLineEdit* groupName() const { return groupName_; }
  QPushButton* groupNameEditBtn() const { return groupNameEditBtn_; }
  QLineEdit* groupNotice() const { return groupNotice_; }
  QPushButton* groupNoticeEditBtn() const { return groupNoticeEditBtn_; }
  QLabel* groupTime() const { return groupTime_; }
  QLabel* memberNum() const { return memberNum_; }
  VQMemberGrid* roomMemberContentView() const { return grid_; }
  QPushButton* addBtn() const { return addBtn_; }
  QPushButton* delBtn() const { return delBtn_; }
  VQButton* quitBtn() const { return quitBtn_; }
  QPushButton* closeBtn() const { return closeBtn_; }

  void groupNameEditBtnAction();
  void groupNoticeEditBtnAction();
  void onShowAdd();
  void onShowDel();
  void onAfterAddMember(VQUserPickerScreen* picker);
  void onDelete(qint64 userId);  // asks first
  void deleteMember(qint64 userId);
  void quitBtnAction();
  void closeBtnAction();
  void backBtnAction();

  // VQRoomObjectDelegate
  void xmppRoomDidJoin(QXmppMucRoom* room) override;

 protected:
  void viewDidLoad() override;

 private:
  void createMemberHeader();
  void endEditing(QLineEdit* field);
  bool allowedToManage();
  void onDelRoom();
  void onQuitRoom();
  void removedFromRoom(qint64 userId);
  void announceLeft();
  QString roomJid() const;

  QWidget* contentView_ = nullptr;
  QLineEdit* groupName_ = nullptr;
  QPushButton* groupNameEditBtn_ = nullptr;
  QLineEdit* groupNotice_ = nullptr;
  QPushButton* groupNoticeEditBtn_ = nullptr;
  QLabel* groupTime_ = nullptr;
  QLabel* memberNum_ = nullptr;
  VQMemberGrid* grid_ = nullptr;
  QPushButton* addBtn_ = nullptr;
  QPushButton* delBtn_ = nullptr;
  VQButton* quitBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;

  VQMsgAndUserPtr userObj_;
  QPointer<VQRoomObject> chatRoom_;
  std::shared_ptr<roomData> room_;
  VQUserList selectUserArr_;
  bool delMode_ = false;
  QString oldGroupName_;
  QString oldGroupNotice_;
  QPointer<VQSelectUserViewController> selectUserVC_;
  // What each pending "room/member/delete" is for: the removed member's id, or 0 for my quit.
  // The answers of the room's requests, each for its own intent.
  void whenRoomUpdated(const std::shared_ptr<VQConnection>& task);
  void roomUpdated(const QJsonObject* dict);
  void roomDeleted();
  void quitAnswered();
  void memberRemoved(qint64 userId);
};
