#pragma once
// The group-creation overlay: a name, a description and the first members picked among the
// friends; creating makes the group's room on the XMPP service, registers it ("room/add"), stores
// the group row, tells the service the members ("room/member/update") and opens the group chat.
//
// The create button is disabled while a creation is under way. When "room/add" is refused, the
// room just made on the XMPP service is destroyed again, so no orphan room stays behind.

#include <QPointer>

#include <memory>

#include "VQBaseViewController.h"
#include "VQRoomObject.h"
#include "VQRoomObjectDelegate.h"
#include "VQSelectUserViewController.h"
#include "VQServerResult.h"
#include "VQUserObject.h"
#include "roomData.h"

class QLineEdit;
class QPushButton;
class VQButton;
class VQMemberGrid;

class VQCreateGroupViewController : public VQBaseViewController, public VQServerResult, public VQRoomObjectDelegate {
  Q_OBJECT
 public:
  // A room that has not reported itself created by then (offline, refused) is given up.
  static constexpr int kRoomCreateTimeoutMs = 15000;
  static inline const QString kCreateTimedOut = QStringLiteral("创建群组超时：聊天服务没有建好群聊，请检查网络后重试");

  explicit VQCreateGroupViewController(QWidget* parent = nullptr);
  ~VQCreateGroupViewController() override;

  const VQUserList& selectUserArr() const { return selectUserArr_; }
  const std::shared_ptr<roomData>& room() const { return room_; }
  const VQRoomPtr& chatRoom() const { return chatRoom_; }
  VQSelectUserViewController* selectUserVC() const { return selectUserVC_; }

  QWidget* contentView() const { return contentView_; }
  QLineEdit* groupName() const { return groupName_; }
  QLineEdit* groupDesc() const { return groupDesc_; }
  VQButton* InvitationBtn() const { return invitationBtn_; }
  VQButton* createBtn() const { return createBtn_; }
  VQMemberGrid* friendImageContentView() const { return grid_; }
  QPushButton* closeBtn() const { return closeBtn_; }

  void InvitationBtnAction();
  void onAfterAddMember(VQUserPickerScreen* picker);
  void onDelete(qint64 userId);
  void createBtnAction();
  void closeBtnAction();
  void backBtnAction();

  // VQRoomObjectDelegate
  void xmppRoomDidCreate(QXmppMucRoom* room) override;
  void xmppRoomDidDestroy(QXmppMucRoom* room) override;
 protected:
  void viewDidLoad() override;

 private:
  void roomAdded(const QJsonObject* dict);
  void createImage();
  void creationFailed();
  void creationTimedOut();

  QWidget* contentView_ = nullptr;
  QLineEdit* groupName_ = nullptr;
  QLineEdit* groupDesc_ = nullptr;
  VQButton* invitationBtn_ = nullptr;
  VQButton* createBtn_ = nullptr;
  VQMemberGrid* grid_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  QPointer<VQSelectUserViewController> selectUserVC_;
  VQUserList selectUserArr_;
  std::shared_ptr<roomData> room_;
  VQRoomPtr chatRoom_;
  quint64 createTimeout_ = 0;
};
