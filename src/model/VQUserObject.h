#pragma once
// A row of the contact table "friend" with a user's profile as the server describes it. The
// signed-in user's own record (the API client's myself) is one too. The profile fields live in
// memory only; none of them is a column, and the password is never written anywhere.
//
// The list queries answer an empty list where nothing matches.

#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <utility>
#include <vector>

#include "VQUserBaseObj.h"

class VQUserObject;
using VQUserPtr = std::shared_ptr<VQUserObject>;
using VQUserList = std::vector<VQUserPtr>;

class resumeBaseData;
class memberData;

class VQUserObject : public VQUserBaseObj {
 public:
  VQUserObject() = default;

  // The record on which the queries and createSystemFriend run, made once per run.
  static VQUserPtr sharedInstance();

  // ---- profile (memory only) ----
  QString telephone;
  QString password;  // held for the sign-in request only
  QString userType;
  std::optional<double> birthday;
  QString companyName;
  QString model, osVersion, serialNumber;
  QString location;
  std::optional<int> sex;  // 0 female, 1 male
  std::optional<int> countryId, provinceId, cityId, areaId;
  std::optional<double> latitude, longitude;
  std::optional<int> level, vip, fansCount, attCount;
  QString friendCount;
  QString areaCode;
  std::optional<bool> isBeenBlack;  // the other user has me on their blacklist
  std::optional<int> offlineNoPushMsg;
  QVariantList favorites;             // nothing fills it
  QMap<QString, double> phoneDic;     // contents of table "telePhone"

  // ---- rows ----
  bool insert() override;  // as a person: roomFlag 0, companyId 0
  bool insertRoom();       // as a joined room: roomFlag 1, companyId 0, status 2

  // Runs a query on "friend" (created first) and turns each row into a new record.
  VQUserList doFetch(const QString& sql, const QVariantList& binds = {}) const;
  VQUserList fetchAllFriendsFromLocal() const;       // friends and visible system accounts
  VQUserList fetchAllFriendsOrNotFromLocal() const;  // blacklisted, followed and friends
  VQUserList fetchAllRoomsFromLocal() const;
  VQUserList fetchAllUserFromLocal() const;          // friends, without my own row
  VQUserList fetchAllBlackFromLocal() const;
  VQUserList fetchFriendsFromLocalWhereLike(const QString& text) const;
  VQUserList fetchBlackFromLocalWhereLike(const QString& text) const;
  VQUserList fetchAllCompanyFromLocal() const;
  VQUserList fetchAllPayFromLocal() const;

  // The "friend" row with that id (user id or room JID), or null.
  VQUserPtr getUserById(const QString& userId) const;
  static QString getUserNameWithUserId(const QString& userId);  // null when there is no row
  int getNewTotal() const;  // sum of the unread counts

  // Friend sync, once for every entry of the server's friend list: a new row, or only the status
  // of an existing one.
  void insertFriend();
  // Writes the rows "10000", "10001" and "10002".
  void createSystemFriend();

  bool updateTopTime();
  bool updateGroupInvalid();
  bool updateUserNickname();
  bool updateLastInput();
  static bool updateNewMsgsTo0();  // every row

  // Notifies "kDeleteUserNotifaction", deletes the row (unless protected) and every stored
  // message of the conversation.
  static void deleteUserAndMsg(const QString& userId);

  // ---- server JSON ----
  void getDataFromDict(const QJsonObject& user);        // a "user/get" data object
  void getDataFromDictSmall(const QJsonObject& entry);  // one entry of the friend list
  void copyFromResume(const resumeBaseData& resume);
  void copyFromRoomMember(const memberData& member);
  static VQUserPtr userFromDictionary(const QVariantMap& dict);

  // ---- table "telePhone" ----
  bool checkPhoneTableCreatedInDb(SQLite::Database* db) const;
  QMap<QString, double> getPhoneDic() const;
  bool insertPhone(const QString& phone, double time) const;

  // Where the current position comes from for copyFromResume (the API client installs it).
  static void setCurrentPositionSource(std::function<std::pair<double, double>()> latitudeLongitude);

 private:
  bool updateColumn(const QString& column, const QVariant& value);
  VQUserList fetchFriendRows(const QString& where, const QVariantList& binds = {}) const;
};
