#pragma once
// One member of a group room with its role, as the server describes it, and the room's member table
// "member_" + the server's room id in the signed-in user's database. The table name carries an id
// from the server, so it is always written as a quoted identifier.
//
// A member keeps the nickname and role it was first stored with until its row is removed.

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class memberData;
using memberPtr = std::shared_ptr<memberData>;
using memberList = std::vector<memberPtr>;  // empty where the store answers "none"

namespace VQMemberRole {
constexpr int kOwner = 1;
constexpr int kAdmin = 2;
constexpr int kMember = 3;  // also what a member without a role (or with 0) is stored as
}  // namespace VQMemberRole

class memberData {
 public:
  int sub = 0;
  int offlineNoPushMsg = 0;
  double active = 0;
  double talkTime = 0;
  std::optional<int> role;  // VQMemberRole
  double createTime = 0;    // seconds since 1970
  double updateTime = 0;
  qint64 userId = 0;
  QString userNickName;
  QString roomId;    // the server's room id of the member's room
  QString userName;  // no reader fills it
  QString cardName;  // the card name as stored in the member table
  QString idStr;     // no reader fills it

  // Reads one entry of a room's "members".
  void getDataFromDict(const QJsonObject& member);

  static bool checkTableCreatedInDb(const QString& roomId);
  // Adds the member to its room's table; false (and nothing changes) when it is stored already.
  bool insert();
  bool update();
  bool remove();

  static memberList fetchAllMembers(const QString& roomId);  // in table order
  // sortByName: every member except me, by card name; otherwise every member by role, then time.
  static memberList fetchAllMembers(const QString& roomId, bool sortByName);
  memberPtr searchMemberByName(const QString& cardName) const;  // in this member's room
  static memberList searchMemberByFilter(const QString& text, const QString& roomId);
  // Runs sql (its %1 is the quoted table name) on the room's table and reads the rows as members.
  static memberList doFetch(const QString& sql, const QString& roomId, const QVariantList& binds = {});

  static QString tableName(const QString& roomId);  // quoted "member_" + room id
};
