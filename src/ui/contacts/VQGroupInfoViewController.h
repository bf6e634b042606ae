#pragma once
// The right pane of the groups tab: the chosen group's name, notice, member count and member grid
// (from "room/get") and one button that opens the group chat, joining the group's room first when
// needed. It acts on selections made in the groups tab, for rows with a server room id.

#include <QPointer>

#include "VQBaseViewController.h"
#include "VQMsgAndUserObject.h"
#include "VQRoomObject.h"
#include "VQRoomObjectDelegate.h"
#include "VQServerResult.h"
#include "roomData.h"

class QLabel;
class VQButton;
class VQImageView;
class VQMemberGrid;

class VQGroupInfoViewController : public VQBaseViewController, public VQServerResult, public VQRoomObjectDelegate {
  Q_OBJECT
 public:
  explicit VQGroupInfoViewController(QWidget* parent = nullptr);
  ~VQGroupInfoViewController() override;

  const VQMsgAndUserPtr& userObj() const { return userObj_; }
  const QString& roomId() const { return roomId_; }
  bool isAllGroup() const { return isAllGroup_; }
  const std::shared_ptr<roomData>& room() const { return room_; }
  const VQRoomPtr& chatRoom() const { return chatRoom_; }

  QWidget* emptyView() const { return emptyView_; }
  VQImageView* headImage() const { return headImage_; }
  QLabel* groupName() const { return groupName_; }
  QLabel* note() const { return note_; }
  QLabel* memberNum() const { return memberNum_; }
  VQMemberGrid* roomMemberContentView() const { return grid_; }
  VQButton* sendBtn() const { return sendBtn_; }

  void sendBtnAction();
  void onUser(int index);

  // VQRoomObjectDelegate
  void xmppRoomDidJoin(QXmppMucRoom* room) override;
 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void roomAnswered(const QJsonObject* dict);
  void messageCellActionNotif(const VQNotification& note);
  void isHideChatVCNotif(const VQNotification& note);
  void createMemberHeader();

  QWidget* emptyView_ = nullptr;
  VQImageView* headImage_ = nullptr;
  QLabel* groupName_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* memberNum_ = nullptr;
  VQMemberGrid* grid_ = nullptr;
  VQButton* sendBtn_ = nullptr;
  VQMsgAndUserPtr userObj_;
  QString roomId_;
  bool isAllGroup_ = false;
  std::shared_ptr<roomData> room_;
  VQRoomPtr chatRoom_;
};
