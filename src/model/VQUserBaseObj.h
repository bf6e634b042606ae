#pragma once
// One row of the contact table "friend" (a person, a joined room or a system account, together with
// the summary of its conversation) or of the request table "newFriend", which has the same columns.
//
// Every field may be absent: null QStrings and empty optionals are stored as NULL and NULL reads
// back as absent. A new record has every field absent except msgsNew, status, companyId and
// groupStatus, which are 0. Dates are seconds since 1970 with their fraction.
//
// Records are shared (std::shared_ptr): make them with std::make_shared. The notifications that
// carry a row ("kDeleteUserNotifaction", "xmppNewFriendNotifaction") carry a
// std::shared_ptr<VQUserBaseObj>.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
}
namespace VQSql {
class Columns;
}

class VQUserBaseObj;
using VQUserBasePtr = std::shared_ptr<VQUserBaseObj>;

// The relation of the signed-in user to the row (column "status").
namespace VQFriendStatus {
constexpr int kHisGreetingWaits = -4;  // request rows only: their greeting waits for my answer
constexpr int kMyGreetingWaits = -3;   // request rows only: my greeting waits for their answer
constexpr int kBlack = -1;             // on my blacklist
constexpr int kNone = 0;
constexpr int kFollow = 1;             // one-way: I follow them, or my request is out
constexpr int kFriend = 2;             // friends; also every room row
constexpr int kSystemVisible = 8;      // "10000", "10001"
constexpr int kSystemHidden = 9;       // "10002"
}  // namespace VQFriendStatus

// The state of a room row (column "groupStatus").
namespace VQGroupStatus {
constexpr int kNormal = 0;
constexpr int kRemoved = 1;    // I was removed from the room
constexpr int kDissolved = 2;  // the room was dissolved
}  // namespace VQGroupStatus

// The fixed rows written by createSystemFriend.
namespace VQSystemAccount {
inline const QString kSystem = QStringLiteral("10000");
inline const QString kNewFriend = QStringLiteral("10001");  // conversation of friend-protocol messages
inline const QString kBusiness = QStringLiteral("10002");
}  // namespace VQSystemAccount

class VQUserBaseObj : public std::enable_shared_from_this<VQUserBaseObj> {
 public:
  VQUserBaseObj();
  virtual ~VQUserBaseObj() = default;
  VQUserBaseObj(const VQUserBaseObj&) = default;
  VQUserBaseObj& operator=(const VQUserBaseObj&) = default;

  // Offered like the subclasses' accessor; nothing uses it.
  static VQUserBasePtr sharedInstance();

  // ---- fields (columns unless said otherwise) ----
  QString tableName;        // not a column: "friend", or "newFriend" for request rows
  QString userId;           // person id, room JID of a room row, or a system account id; the key
  QString roomId;           // the server's room id of a room row
  QString userNickname;     // display name; the room name of a room row
  QString remarkName;       // not a column: the remark name the profile reader may set
  QString userDescription;
  QString userHead;         // avatar reference; the file name of friend-protocol messages
  std::optional<int> type;  // VQMessageType of the conversation's last message
  QString content;          // summary text; an empty one keeps the row out of the conversation list
  std::optional<double> timeSend;
  std::optional<double> timeCreate;
  std::optional<int> roomFlag;  // 0 person, 1 room
  std::optional<int> msgsNew;   // column "newMsgs": the unread count
  std::optional<int> status;    // VQFriendStatus
  std::optional<int> companyId; // 0 ordinary contact, above 0 a company contact
  std::optional<bool> isMySend;
  std::optional<bool> showRead; // the room shows read receipts
  std::optional<double> topTime;  // pin-to-top time
  QString lastInput;
  std::optional<int> groupStatus;  // VQGroupStatus
  std::optional<int> isupdate;     // not a column: transient flag of the profile load

  // ---- store (table: tableName) ----
  bool checkTableCreatedInDb(SQLite::Database* db) const;
  // Upsert: INSERT of every column (missing creation and send times become now), UPDATE when the
  // INSERT fails.
  virtual bool insert();
  // Rewrites every column except lastInput and topTime; a missing send time becomes now and a
  // missing company id 0.
  bool update();
  bool haveTheUser() const;
  // Deletes the row unless its id is a protected system id (isProtectedId).
  bool deleteUser();
  // Empties the conversation summary of the "friend" row: it leaves the list, the contact stays.
  bool reset();

  // Short ids below 10100 ("10000", "10001", "10002", ...) are never deleted.
  static bool isProtectedId(const QString& userId);

  void loadFromObject(const VQUserBaseObj& other);
  static void userFromDataset(VQUserBaseObj& target, const QVariantMap& row);
  // The stored columns as a select list, and a row of a query that selects them (in that order,
  // first) read by position, straight into the record: for the lists read whole.
  static const QString& storedColumns();
  static void userFromColumns(VQUserBaseObj& target, const VQSql::Columns& row);
  // The dictionary form of a row (keyed by column name): toDictionary writes only the fields that
  // are present; userFromDictionary reads a dictionary with a "userId" and empties what it lacks.
  static void userFromDictionary(VQUserBaseObj& target, const QVariantMap& dict);
  QVariantMap toDictionary() const;

  // Sends a friend-protocol message of that type to this row's user through the installed
  // message sender and returns its id; stores nothing.
  QString doSendMsg(int type, const QString& content);

  void notifyDelFriend();  // "kDeleteUserNotifaction" with this record
  void notifyNewFriend();  // "xmppNewFriendNotifaction" with this record

 protected:
  // The record as shared pointer (a copy when it was not made shared).
  VQUserBasePtr self();
  // The row of this table with that id, or an empty map.
  QVariantMap storedRow(SQLite::Database* db, const QString& id) const;
  // The INSERT of every column, without creating the table or filling times.
  bool insertRow(SQLite::Database* db) const;
  QString quotedTable() const;
  // Runs a query on this table (created first) and reads every row into a new record of type T.
  template <typename T>
  std::vector<std::shared_ptr<T>> fetchAs(const QString& sql, const QVariantList& binds) const {
    std::vector<std::shared_ptr<T>> list;
    for (const QVariantMap& row : queryRows(sql, binds)) {
      auto record = std::make_shared<T>();
      userFromDataset(*record, row);
      list.push_back(std::move(record));
    }
    return list;
  }
  std::vector<QVariantMap> queryRows(const QString& sql, const QVariantList& binds) const;
};
