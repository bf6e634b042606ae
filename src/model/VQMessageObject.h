#pragma once
// One chat message: the record the screens and the XMPP session pass around. It holds the fields
// and the predicates on them; the work around a message lives beside it and is reached through the
// thin forwarders below, which keep the names the rest of the client calls:
//   VQMessageStore        its row in the conversation table "msg_" + peer id, queries, updates
//   VQMessageCodec        the JSON body of a stanza and the history items
//   VQMessageTexts        the texts shown for it (summary line, room-control and call tips)
//   VQConversationSummary the peer's summary row and the conversation list
//   VQMessageEvents       its announcements, the read notice it asks for, the end of its download
//
// Records are shared: the screens, the session's messages awaiting a receipt and the notifications
// hold the same object, so always make them with std::make_shared (shared_from_this() is used when a
// record announces itself). Absent values are absent: std::optional numbers and dates, null
// QStrings. They are stored as NULL, never as 0 or '' (an id-less message stored with '' would make
// every later id-less message a duplicate).
//
// Dates are seconds since 1970-01-01 00:00 UTC, with their fraction.

#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

#include "VQMessageType.h"
#include "VQStoreResult.h"

class VQMessageObject;
class VQMsgAndUserObject;
class VQUserObject;
class QJsonArray;
using VQMessagePtr = std::shared_ptr<VQMessageObject>;
using VQMessageList = std::vector<VQMessagePtr>;  // empty where the store answers "nil"


class VQMessageObject : public std::enable_shared_from_this<VQMessageObject> {
 public:
  VQMessageObject();

  // The shared plain record on which callers without a message at hand run the list queries.
  static VQMessagePtr sharedInstance();

  // ---- fields ----
  const QString& messageId() const { return messageId_; }
  void setMessageId(const QString& v) { messageId_ = v; }
  int type() const { return type_; }
  void setType(int v) { type_ = v; }
  const QString& fromUserId() const { return fromUserId_; }
  void setFromUserId(const QString& v) { fromUserId_ = v; }
  const QString& fromUserName() const { return fromUserName_; }
  void setFromUserName(const QString& v) { fromUserName_ = v; }
  const QString& toUserId() const { return toUserId_; }  // for a group message the room id
  void setToUserId(const QString& v) { toUserId_ = v; }
  const QString& toUserName() const { return toUserName_; }
  void setToUserName(const QString& v) { toUserName_ = v; }
  const QString& content() const { return content_; }
  void setContent(const QString& v) { content_ = v; }
  const QString& fileName() const { return fileName_; }
  void setFileName(const QString& v) { fileName_ = v; }
  // The room of room-control, red-packet-taken and group-file events; the mentioned users of a
  // group message (the room id mentions everyone); the carded user; the room of a meeting invite.
  const QString& objectId() const { return objectId_; }
  void setObjectId(const QString& v) { objectId_ = v; }
  std::optional<qint64> fileSize() const { return fileSize_; }
  void setFileSize(std::optional<qint64> v) { fileSize_ = v; }
  std::optional<qint64> timeLen() const { return timeLen_; }
  void setTimeLen(std::optional<qint64> v) { timeLen_ = v; }
  std::optional<double> location_x() const { return location_x_; }
  void setLocation_x(std::optional<double> v) { location_x_ = v; }
  std::optional<double> location_y() const { return location_y_; }
  void setLocation_y(std::optional<double> v) { location_y_ = v; }
  std::optional<bool> isReadDel() const { return isReadDel_; }
  void setIsReadDel(std::optional<bool> v) { isReadDel_ = v; }
  std::optional<bool> isEncrypt() const { return isEncrypt_; }
  void setIsEncrypt(std::optional<bool> v) { isEncrypt_ = v; }
  std::optional<double> timeSend() const { return timeSend_; }
  void setTimeSend(std::optional<double> v) { timeSend_ = v; }
  std::optional<qint64> messageNo() const { return messageNo_; }
  void setMessageNo(std::optional<qint64> v) { messageNo_ = v; }
  std::optional<int> isSend() const { return isSend_; }  // VQSendState
  void setIsSend(std::optional<int> v) { isSend_ = v; }
  std::optional<bool> isRead() const { return isRead_; }
  void setIsRead(std::optional<bool> v) { isRead_ = v; }
  std::optional<int> isReceive() const { return isReceive_; }  // VQReceiveState
  void setIsReceive(std::optional<int> v) { isReceive_ = v; }
  std::optional<bool> isUpload() const { return isUpload_; }
  void setIsUpload(std::optional<bool> v) { isUpload_ = v; }
  std::optional<double> timeReceive() const { return timeReceive_; }
  void setTimeReceive(std::optional<double> v) { timeReceive_ = v; }
  std::optional<qint64> readPersons() const { return readPersons_; }
  void setReadPersons(std::optional<qint64> v) { readPersons_ = v; }
  std::optional<double> readTime() const { return readTime_; }
  void setReadTime(std::optional<double> v) { readTime_ = v; }
  // The raw group flag; getIsGroup() is what callers ask.
  bool groupFlag() const { return isGroup_; }
  void setIsGroup(bool v) { isGroup_ = v; }
  bool isShowTime() const { return isShowTime_; }
  void setIsShowTime(bool v) { isShowTime_ = v; }
  bool isDelay() const { return isDelay_; }
  void setIsDelay(bool v) { isDelay_ = v; }
  // The body as toDictionary() last wrote it; shared by copy().
  std::shared_ptr<QJsonObject> dictionary() const { return dictionary_; }
  void setDictionary(std::shared_ptr<QJsonObject> v) { dictionary_ = std::move(v); }
  int sendCount() const { return sendCount_; }
  void setSendCount(int v) { sendCount_ = v; }
  bool updateLastContent() const { return updateLastContent_; }
  void setUpdateLastContent(bool v) { updateLastContent_ = v; }
  bool showRead() const { return showRead_; }
  void setShowRead(bool v) { showRead_ = v; }

  // ---- derived values and type predicates ----
  bool getIsMySend() const;  // fromUserId is the signed-in user ("myUserId")
  bool getIsGroup() const;   // toUserId longer than 12 characters, or the group flag
  static int getMaxWaitTime() { return 20; }  // seconds to wait for a delivery receipt
  QString getTableName() const;               // peer id naming the conversation table
  bool isVisible() const;
  bool isRoomControlMsg() const;
  bool isAddFriendMsg() const;
  bool isPinbaMsg() const;
  bool isAudioMeetingMsg() const;
  bool isAtMe() const;  // compares whole ids: user 1000 is not mentioned by "10005"

  // ---- store (VQMessageStore) ----
  void setMsgId();  // a new UUID, no dashes, lower case
  // Stores the message (room id or null). As a bool: true only when a new row was written.
  VQStoreResult insert(const QString& roomId = QString());
  VQStoreResult doInsertRoomMsg(const QString& tableId = QString());
  VQStoreResult doInsertMsg(const QString& userId, const QString& tableId);
  void fromRs(const QVariantMap& row);

  VQMessageList fetchMessageListWithUser(const QString& peerId, int page) const;
  VQMessageList fetchAllMessageListWithUser(const QString& peerId) const;
  VQMessageList fetchImageMessageListWithUser(const QString& peerId) const;

  bool updateIsSend(int state);
  bool updateIsReceive(int state);
  bool updateIsUpload(bool uploaded);
  bool update();  // content and type
  bool updateFromUserName();
  bool deleteMessage();  // the record's row ("delete" in the other clients)
  bool deleteAll();
  bool deleteWithFromUser(const QString& fromUserId, const QString& roomId);

  VQMessagePtr copy() const;              // every field; the dictionary object is shared
  void copy(const VQMessageObject& other);  // stored fields and the group flag only

  // History import: items are maps with "body", and for one-to-one items "message" (the stanza
  // as XML text) and optionally "messageId".
  static void getHistory(const QVariantList& items, const QString& peerId);

  // Offered operations that no screen calls.
  VQMessageList getSystemChatByPage(int page, const QList<int>& types) const;
  VQMessageList fetchBlogMsgListWithUser(int ignored) const;
  VQMessageList fetchSearchMessageWithUserId(const QString& peerId, const QString& text) const;
  int getLineNumWithUserId(const QString& peerId) const;
  QVariant getContentValue(const QString& key) const;
  QVariant getContentValue(const QString& key, const QString& subKey) const;
  QVariant getContentValue(const QString& key, int index) const;
  QPointF getLocation() const;
  bool checkSystemMsg(const QString& userId, const QString& tableName) const { return false; }

  // ---- body codec (VQMessageCodec) ----
  // Fills dictionary() from the current fields (an absent field removes its key) and returns it.
  QJsonObject toDictionary();
  // Fills the record from a received body. stanzaId stands in for a missing "messageId" when the
  // per-message key of an enciphered body is built.
  void fromDictionary(const QJsonObject& body, const QString& stanzaId = QString());
  void fromDictionary();  // reads the record's own dictionary()
  void fromXmlDict(const QVariantMap& item);
  void fromGroupXmlDict(const QVariantMap& item);

  // ---- display texts and room-control events (VQMessageTexts) ----
  QString getLastContent() const;
  void doReceiveRoomRemind();
  bool doNewRemindMsg();
  void changeVideoChatContent();
  // The text of a relation-change tip for peerId ("" for a status without text).
  static QString friendStatusText(const QString& peerId, int status);
  // The text of a group-file tip (401-403; "" for other types).
  QString groupFileText() const;
  // Both store the tip, update the conversation summary and announce it (VQConversationSummary).
  static void msgWithFriendStatus(const QString& peerId, int status);
  void doGroupFileMsg();

  // ---- conversation summary (VQConversationSummary), read notices (VQMessageStore,
  // VQMessageEvents) and announcements (VQMessageEvents) ----
  // Writes the summary (last line, type, send time) into the peer's "friend" row; 1 counts the
  // message unread, -1 uncounts one, 0 leaves the count. Mine, the open conversation's and meeting
  // invites never count.
  void updateLastSend(int unreadDelta);
  bool updateNewMsgsTo0();
  // The conversations with a summary, pinned first, then newest first.
  std::vector<std::shared_ptr<VQMsgAndUserObject>> fetchRecentChat() const;
  std::vector<std::shared_ptr<VQMsgAndUserObject>> fetchRecentChatByPage(int page) const;
  // Hands a read notice for this received message to the message sender when the rules allow.
  void sendAlreadyReadMsg();
  // Applies this read notice (type 26) to the message it names.
  void updateIsReadWithContent();
  bool updateIsRead(std::optional<double> readDate, const QString& msgId);
  bool updateReadPersons(const QString& msgId);
  bool queryIsRead() const;
  double queryReadTime() const;
  // The readers of this message: rows with userId, userNickname and timeSend of each notice.
  std::vector<std::shared_ptr<VQUserObject>> fetchReadList() const;
  // "xmppNewMsgNotifaction" now, or held back while a burst of backlog arrives.
  void notifyNewMsg();
  void notifyReceipt();     // "xmppReceiptNotifaction"
  void notifyMyLastSend();  // "xmppMyLastSendNotifaction"
  void notifyTimeout();     // "xmppSendTimeOutNotifaction"
  void notifyReceive();     // "xmppReceiveFileNotifaction"
  // A blog notice (603) of the account "10002" becomes a blog record (no message path sends one).
  void doReceiveNewBlog();

  // ---- download of the message's file (VQMessageEvents) ----
  // Where a download of content (the file's address) is kept: VQFileLayout::downloadedMediaPath,
  // named by a hash of the whole address and a known extension, never by the peer's file name.
  QString downloadedFilePath() const;
  void didServerResultSucces(const QJsonObject& dict, const QJsonArray& array);
  int didServerResultFailed(const QJsonObject& dict);  // 0: no standard alert
  int didServerConnectError(const QString& error);    // 0: no network alert
  void didServerConnectStart() {}
  void doSaveOK();
  void doSaveError();

 private:
  QString messageId_;
  int type_ = 0;
  QString fromUserId_;
  QString fromUserName_;
  QString toUserId_;
  QString toUserName_;
  QString content_;
  QString fileName_;
  QString objectId_;
  std::optional<qint64> fileSize_;
  std::optional<qint64> timeLen_;
  std::optional<double> location_x_;
  std::optional<double> location_y_;
  std::optional<bool> isReadDel_;
  std::optional<bool> isEncrypt_;
  std::optional<double> timeSend_;
  std::optional<qint64> messageNo_;
  std::optional<int> isSend_ = 1;
  std::optional<bool> isRead_ = true;
  std::optional<int> isReceive_ = 1;
  std::optional<bool> isUpload_ = true;
  std::optional<double> timeReceive_;
  std::optional<qint64> readPersons_;
  std::optional<double> readTime_;
  bool isGroup_ = false;
  bool isShowTime_ = false;
  bool isDelay_ = false;
  std::shared_ptr<QJsonObject> dictionary_;
  int sendCount_ = 0;
  bool updateLastContent_ = true;
  bool showRead_ = false;
};
