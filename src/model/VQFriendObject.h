#pragma once
// A request row of table "newFriend": the counterpart of the friend-protocol messages exchanged
// with one user, with the latest such message (type, content, time, whether it was mine) and the
// request's status. Recording a message also applies the relation state machine to the
// counterpart's row of table "friend".
//
// "xmppNewRequestNotifaction" carries a std::shared_ptr<VQFriendObject>; the notifications of the
// base ("kDeleteUserNotifaction", "xmppNewFriendNotifaction") carry a VQUserBasePtr.

#include <vector>

#include "VQUserBaseObj.h"

class VQMessageObject;
class VQFriendObject;
using VQFriendPtr = std::shared_ptr<VQFriendObject>;
using VQFriendList = std::vector<VQFriendPtr>;

// The friend-protocol message types (type / 100 == 5).
namespace VQAddFriendMsgType {
constexpr int kSayHello = 500;        // greeting or verification request; content = the greeting
constexpr int kPass = 501;            // the sender accepted my request
constexpr int kFeedback = 502;        // free-text reply inside a pending request
constexpr int kFollow = 503;
constexpr int kCancelFollow = 504;
constexpr int kDeleteFriend = 505;
constexpr int kRecommend = 506;       // received only
constexpr int kAddBlacklist = 507;
constexpr int kAddFriend = 508;       // friends without verification
constexpr int kRemoveBlacklist = 509;
}  // namespace VQAddFriendMsgType

class VQFriendObject : public VQUserBaseObj {
 public:
  VQFriendObject();
  ~VQFriendObject() override;
  VQFriendObject(const VQFriendObject&) = default;
  VQFriendObject& operator=(const VQFriendObject&) = default;

  // The record on which the request-list query runs, made once per run.
  static VQFriendPtr sharedInstance();

  // Records a friend-protocol message as the counterpart's request row (keeping the row's status)
  // and moves it to the top of the request list.
  void loadFromMessageObj(const VQMessageObject& message);
  // The relation state machine for the recorded message: onSendRequest for mine, else
  // onReceiveRequest.
  void doWriteDb();
  void onSendRequest();
  void onReceiveRequest();

  // The one-line text of the request for the verification list and the "10001" row.
  QString getLastContent() const;
  void notifyNewRequest();  // "xmppNewRequestNotifaction" with this record

  // Writes the request row, then the counterpart's friend row with the request's status.
  void doSaveUser();
  // Status 0 on the request row; deletes the counterpart's friend row and conversation.
  void doDelUser();
  // Stores and announces the local "start chatting" message of a new friendship; its text.
  QString doMsgForNewUser();

  // The stored request row of that user, or a new empty record (status 0); never null.
  VQFriendPtr selectUser(const QString& userId) const;
  bool insert() override;  // roomFlag 0, companyId 0, then the upsert
  // Every request row, newest first.
  VQFriendList fetchAllRequestsFromLocal() const;
  static VQFriendPtr userFromDictionary(const QVariantMap& dict);

 private:
  void save(int newStatus);
  int friendStatus() const;  // status of the counterpart's friend row; 0 without one
};
