#pragma once
// A group room as the server describes it ("room/get" and the other room answers), with its member
// list, and the group picture loader that composes a room's picture from its first members'
// avatars.
//
// The member list is a value: a record given a list keeps its own copy of it (the members
// themselves are shared records), so no record ever empties a list that someone else holds.

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <vector>

#include "memberData.h"

class QObject;
class VQUserObject;

class roomData {
 public:
  bool showRead = false;
  bool isLook = false;
  int countryId = 0, provinceId = 0, cityId = 0, areaId = 0;
  int category = 0;
  int maxCount = 0;
  QString name;
  QString desc;
  double longitude = 0, latitude = 0;
  double createTime = 0, updateTime = 0;  // seconds since 1970
  qint64 updateUserId = 0;                // no reader fills it
  QString roomId;                         // the server's room id; names the member table
  QString subject;
  qint64 userId = 0;                      // the creator
  QString userNickName;
  QString note;                           // the room notice
  QString roomJid;                        // the XMPP room name
  memberList members;                     // in the server's order

  // The number of members: always the length of members.
  qint64 curCount() const { return qint64(members.size()); }
  qint64 getCurCount() const { return curCount(); }

  // Fills the record from the server's room object (or the short form of toDictionary, or the
  // dictionary form of a room's contact row) and stores every member not stored yet.
  void getDataFromDict(const QJsonObject& room);
  void getDataFromDict(const QVariantMap& room);

  // Replaces the member list, then brings the avatars of the first members into the image cache.
  void setMembers(const memberList& list);
  // Member objects of the server: each is read, given this room's id and stored when new.
  void setMembers(const QJsonArray& memberObjects);

  bool isMember(const QString& userId) const;
  memberPtr getMember(const QString& userId) const;
  // My nickname in this room, else my own nickname.
  QString getNickNameInRoom() const;
  // Gives the row the member's nickname in this room, when the row's user is a member.
  void setNickNameForUser(VQUserObject& user) const;

  // Short form: "jid", "name", "desc", "id" and "userId" (absent texts left out).
  QVariantMap toDictionary() const;
  QString roomDataToNSString() const;

  // The group picture loader: shows "groupImage" in view at once; then loads the small avatars of up
  // to five of the first ten stored members whose ids have eight digits or more, and shows them
  // composed into one picture ("userhead" in place of each avatar that failed). Without a view it
  // only brings the avatars into the image cache.
  void roomHeadImageToView(QObject* view) const;
  static void roomHeadImageRoomId(const QString& roomId, QObject* view);

  // The small avatar address of a user: <downloadAvatarUrl>avatar/t/<id % 10000>/<id>.jpg.
  static QUrl smallAvatarUrl(qint64 userId);
  // The pictures gathered by the loader as one group picture, in the order given.
  static QImage composeGroupImage(const std::vector<QImage>& pictures);

  // Where the configured avatar base address ("downloadAvatarUrl") comes from; the configuration
  // installs it at launch.
  static void setAvatarBaseUrlSource(std::function<QString()> source);
  // Where the fixed pictures ("groupImage", "userhead") come from; the screen kit installs its
  // image set. Without one they are read from the resources (":/images/<name>.png"). Each picture
  // is made once per source and then handed out again.
  static void setNamedImageSource(std::function<QImage(const QString& name)> source);
  static QImage namedImage(const QString& name);
};
