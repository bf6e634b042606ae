/*
 * Answers API and upload requests from tables held in memory: users, relations, rooms, tokens and
 * stored media. answer() picks the handler by base and path; apart from the config and the login,
 * API calls must carry a token, which is turned into the caller's id before answerApi() runs,
 * while uploads go to answerUpload() without one. The handlers and the setup methods work on the
 * same tables, so what a test adds shows up in the next answer. Users should be added before the
 * rooms that list them, because nicknames are copied into the members at that moment.
 */
#include "FakeApiModel.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>

#include "FakeApiRequest.h"

namespace {
qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

// Gives two lowercase hex digits per byte, so 16 bytes make a 32-character string.
QString randomHex(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  for (char& c : raw) c = char(QRandomGenerator::global()->bounded(256));
  return QString::fromLatin1(raw.toHex());
}

// Without an argument the data stays Undefined, which Qt keeps distinct from a JSON null.
FakeApiAnswer success(QJsonValue data = QJsonValue::Undefined) {
  FakeApiAnswer answer;
  answer.data = data;
  return answer;
}

// Differs from failure(): the path itself is marked as not known, and no error code or message is
// set.
FakeApiAnswer unknownPath() {
  FakeApiAnswer answer;
  answer.known = false;
  return answer;
}

FakeApiAnswer failure(int code, const QString& message) {
  FakeApiAnswer answer;
  answer.code = code;
  answer.message = message;
  return answer;
}

// Page `pageIndex` (from 0) of `pageSize` entries, as the query string asks.
QJsonArray page(const QJsonArray& all, const FakeApiRequest& request, int defaultSize = 12) {
  // toInt() reports false for a missing or non-numeric pageSize, and the default size then
  // applies, as it does for zero or a negative number.
  bool ok = false;
  int size = request.queryItem(QStringLiteral("pageSize")).toInt(&ok);
  if (!ok || size <= 0) size = defaultSize;
  // A missing or malformed pageIndex converts to 0, and a negative one is raised to 0, so the loop
  // below cannot start before the first entry.
  const int index = std::max(0, request.queryItem(QStringLiteral("pageIndex")).toInt());
  QJsonArray out;
  // With 12 entries and pageSize 5, page 1 holds entries 5 to 9, page 2 holds 10 and 11, and page
  // 3 is an empty array rather than an error.
  for (int i = index * size; i < all.size() && i < (index + 1) * size; ++i) out.append(all.at(i));
  return out;
}

// Goes by the text after the last dot, ignoring case: "Photo.JPG" gives "images", while "a.tar.gz"
// and a name without a dot give "others". The results must match the keys of the lists object in
// answerUpload().
QString uploadListOf(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  static const QStringList images = {"jpg", "jpeg", "png", "gif", "bmp", "webp"};
  static const QStringList audios = {"amr", "mp3", "wav", "m4a", "aac"};
  static const QStringList videos = {"mp4", "mov", "m4v", "3gp", "avi"};
  if (images.contains(suffix)) return QStringLiteral("images");
  if (audios.contains(suffix)) return QStringLiteral("audios");
  if (videos.contains(suffix)) return QStringLiteral("videos");
  return QStringLiteral("others");
}
}  // namespace

QString FakeApiModel::md5Hex(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The digests are computed here once, and login() compares with them alone. Changing the telephone
// or password later through user() does not change what logs in; adding the user again does.
void FakeApiModel::addUser(const FakeUser& user) {
  users_.insert(user.userId, user);
  digests_.insert(user.userId, {md5Hex(user.telephone), md5Hex(user.password)});
}

// The pointer leads into the table, so writing through it changes the stored user. Look it up
// again after adding users instead of keeping it.
FakeUser* FakeApiModel::user(qint64 userId) {
  auto it = users_.find(userId);
  return it == users_.end() ? nullptr : &it.value();
}

QList<qint64> FakeApiModel::userIds() const { return users_.keys(); }

// Earlier tokens stay in the table, so a second login does not end the first one.
QString FakeApiModel::issueToken(qint64 userId) {
  const QString token = randomHex(16);
  tokens_.insert(token, userId);
  return token;
}

// 0 stands for "no such token", which is why answer() rejects it; a user with id 0 could not make
// token calls.
qint64 FakeApiModel::userOfToken(const QString& token) const { return tokens_.value(token, 0); }

// Returns a copy, or a default relation when the pair has no entry. A change takes effect only
// when it is written back with setRelation().
FakeRelation FakeApiModel::relation(qint64 from, qint64 to) const { return relations_.value({from, to}); }

// Relations have a direction: this replaces the entry from `from` to `to` and leaves the reverse
// one alone. A creation time of 0 is filled with the current time, any other is kept.
void FakeApiModel::setRelation(qint64 from, qint64 to, const FakeRelation& relation) {
  FakeRelation stored = relation;
  if (stored.createTime == 0) stored.createTime = now();
  relations_.insert({from, to}, stored);
}

// Starts from the existing entry in each direction, so remark names, blacklist flags and creation
// times survive; only the status becomes 2, the value login() counts as a friend.
void FakeApiModel::makeFriends(qint64 a, qint64 b) {
  for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    FakeRelation r = relation(from, to);
    r.status = 2;
    setRelation(from, to, r);
  }
}

// Works on its own copy of the room and fills the gaps there, so the caller must use the returned
// id to reach the stored one.
QString FakeApiModel::addRoom(FakeRoom room) {
  // 16 random hex digits followed by the counter as 8 hex digits: counter 10 ends the id in
  // "0000000a". The counter keeps generated ids apart whatever the random part is.
  if (room.id.isEmpty()) room.id = QStringLiteral("%1%2").arg(randomHex(8)).arg(++roomCounter_, 8, 16, QLatin1Char('0'));
  if (room.jid.isEmpty()) room.jid = randomHex(16);
  if (room.createTime == 0) room.createTime = now();
  const bool ownerListed = std::any_of(room.members.begin(), room.members.end(),
                                       [&](const FakeMember& m) { return m.userId == room.ownerId; });
  // An owner missing from the list is put first with role 1; an owner already listed keeps the
  // given role. Owner id 0 adds nobody.
  if (room.ownerId != 0 && !ownerListed) {
    FakeMember owner;
    owner.userId = room.ownerId;
    owner.role = 1;
    room.members.prepend(owner);
  }
  // Runs after the owner was prepended, so that the owner also gets a join time and a nickname.
  // Values already set are kept.
  for (FakeMember& m : room.members) {
    if (m.createTime == 0) m.createTime = room.createTime;
    if (const FakeUser* u = user(m.userId); u && m.nickname.isEmpty()) m.nickname = u->nickname;
  }
  const QString id = room.id;
  rooms_.insert(id, room);
  return id;
}

FakeRoom* FakeApiModel::room(const QString& roomId) {
  auto it = rooms_.find(roomId);
  return it == rooms_.end() ? nullptr : &it.value();
}

// Scans the rooms one by one and returns the first match, since the table is keyed by id and not
// by jid.
FakeRoom* FakeApiModel::roomByJid(const QString& jid) {
  for (FakeRoom& r : rooms_) {
    if (r.jid == jid) return &r;
  }
  return nullptr;
}

QList<QString> FakeApiModel::roomIds() const { return rooms_.keys(); }

// The room must not be null; a user who is not in it gives null.
FakeMember* FakeApiModel::member(FakeRoom* room, qint64 userId) {
  for (FakeMember& m : room->members) {
    if (m.userId == userId) return &m;
  }
  return nullptr;
}

// Does nothing for an unknown room or a user already in it, so a repeated call does not change the
// role. The user need not exist; the nickname is then left at its default.
void FakeApiModel::addMember(const QString& roomId, qint64 userId, int role) {
  FakeRoom* r = room(roomId);
  if (!r || member(r, userId)) return;
  FakeMember m;
  m.userId = userId;
  m.role = role;
  m.createTime = now();
  if (const FakeUser* u = user(userId)) m.nickname = u->nickname;
  r->members.append(m);
}

void FakeApiModel::setAvatar(qint64 userId, const QByteArray& jpeg) {
  for (const char* size : {"t", "o"}) {
    // Both sizes get the same bytes. User 10042 falls in directory 10042 % 10000 = 42, giving
    // "avatar/t/42/10042.jpg" and "avatar/o/42/10042.jpg".
    media_.insert(QStringLiteral("avatar/%1/%2/%3.jpg").arg(QLatin1String(size)).arg(userId % 10000).arg(userId),
                  {jpeg, QStringLiteral("image/jpeg")});
  }
}

QString FakeApiModel::storeFile(const QString& fileName, const QByteArray& data, const QString& contentType) {
  // The name only appears inside the address; nothing is written to disk.
  const QString path = QStringLiteral("u/%1/%2").arg(++fileCounter_).arg(fileName);
  // The counter in the path keeps two uploads with the same file name apart.
  media_.insert(path, {data, contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType});
  return path;
}

const FakeStoredFile* FakeApiModel::media(const QString& path) const {
  auto it = media_.constFind(path);
  return it == media_.constEnd() ? nullptr : &it.value();
}

// `viewer` is the user who asks; 0 means nobody in particular and leaves out the "friends" part.
QJsonObject FakeApiModel::userJson(const FakeUser& u, qint64 viewer) const {
  QJsonObject json{{"userId", u.userId},
                   {"nickname", u.nickname},
                   {"telephone", u.telephone},
                   {"areaCode", u.areaCode},
                   {"companyId", 0},
                   {"userType", 1},
                   {"sex", 0},
                   {"birthday", 0},
                   {"description", ""},
                   {"level", 0},
                   {"vip", 0},
                   {"fansCount", 0},
                   {"attCount", 0},
                   {"onlinestate", u.online},
                   {"loginLog", QJsonObject{{"loginTime", now()}}}};
  // Has to follow the defaults above, because insert() replaces an existing key: a stored "sex" of
  // 1 overrides the 0.
  for (auto it = u.profile.begin(); it != u.profile.end(); ++it) json.insert(it.key(), it.value());
  if (viewer != 0 && viewer != u.userId) {
    const FakeRelation mine = relation(viewer, u.userId);
    const FakeRelation theirs = relation(u.userId, viewer);
    // The viewer's own status or a blacklist flag on either side brings in the block. If the other
    // user merely follows the viewer, it is absent, so that following is not revealed here.
    if (mine.status != 0 || mine.blacklist || theirs.blacklist) {
      QJsonObject friends{{"status", mine.status},
                          {"blacklist", mine.blacklist ? 1 : 0},
                          {"isBeenBlack", theirs.blacklist ? 1 : 0},
                          {"offlineNoPushMsg", 0}};
      // Tests for null, not empty: a remark name set to an empty string is still sent.
      if (!mine.remarkName.isNull()) friends.insert("remarkName", mine.remarkName);
      json.insert("friends", friends);
    }
  }
  return json;
}

// "userSize" is given in both forms, the member list only on request. "nickname" is the owner's
// current one and is left out when the owner is not in the users table.
QJsonObject FakeApiModel::roomJson(const FakeRoom& r, bool withMembers) const {
  QJsonObject json{{"id", r.id},           {"jid", r.jid},           {"name", r.name},
                   {"desc", r.desc},       {"subject", r.subject},   {"showRead", r.showRead},
                   {"isLook", r.isLook},   {"userId", r.ownerId},    {"createTime", r.createTime},
                   {"updateTime", r.createTime}, {"maxUserSize", 1000}, {"userSize", r.members.size()},
                   {"notice", QJsonObject{{"text", r.notice}}}};
  if (const auto it = users_.constFind(r.ownerId); it != users_.constEnd()) json.insert("nickname", it->nickname);
  if (withMembers) {
    QJsonArray members;
    for (const FakeMember& m : r.members) {
      members.append(QJsonObject{{"userId", m.userId},
                                 {"nickname", m.nickname},
                                 {"role", m.role},
                                 {"talkTime", m.talkTime},
                                 {"active", 0},
                                 {"sub", 1},
                                 {"offlineNoPushMsg", 0},
                                 {"createTime", m.createTime},
                                 {"updateTime", m.createTime}});
    }
    json.insert("members", members);
  }
  return json;
}

FakeApiAnswer FakeApiModel::answer(const FakeApiRequest& request) {
  if (request.base == QLatin1String("upload")) return answerUpload(request.path, request);
  if (request.base != QLatin1String("api")) return unknownPath();
  if (request.path == QLatin1String("config")) return success(config_);
  if (request.path == QLatin1String("user/login")) return login(request);
  static const QStringList tokenPaths = {
      "user/get", "user/update", "user/settings", "user/settings/update", "friends/attention/list",
      "friends/attention/add", "friends/delete", "friends/blacklist/add", "friends/blacklist/delete",
      "nearby/user", "room/list", "room/list/his", "room/get", "room/add", "room/update", "room/delete",
      "room/member/update", "room/member/delete", "room/member/get"};
  // Checked before the token, so an unlisted path is reported as unknown even when the token is
  // bad too.
  if (!tokenPaths.contains(request.path)) return unknownPath();
  const qint64 caller = userOfToken(request.field(QStringLiteral("access_token")));
  if (caller == 0) return failure(kBadToken, QStringLiteral("access_token is invalid or expired"));
  return answerApi(request.path, request, caller);
}

// The request carries digests, not the plain telephone and password, and both must equal those
// stored by addUser().
FakeApiAnswer FakeApiModel::login(const FakeApiRequest& request) {
  const QString telephone = request.field(QStringLiteral("telephone"));
  const QString password = request.field(QStringLiteral("password"));
  for (auto it = digests_.constBegin(); it != digests_.constEnd(); ++it) {
    if (it->first != telephone || it->second != password) continue;
    const FakeUser& u = users_[it.key()];
    QJsonObject data = userJson(u, 0);
    data.insert("access_token", issueToken(u.userId));
    data.insert("login", QJsonObject{{"offlineTime", u.offlineTime}});
    data.insert("createTime", now());
    data.insert("isupdate", 0);
    int friendCount = 0;
    // Only entries leading away from this user are counted, so a friendship stored in both
    // directions counts once.
    for (auto r = relations_.constBegin(); r != relations_.constEnd(); ++r) {
      if (r.key().first == u.userId && r->status == 2) ++friendCount;
    }
    data.insert("friendCount", friendCount);
    return success(data);
  }
  return failure(kBadLogin, QStringLiteral("wrong telephone or password"));
}

// Type 1 is a one-sided request, 2 an immediate friendship because the target asks for no
// verification, 4 a friendship because the target already follows the caller. With verification
// on, A adding B gives 1 and sets A's status to 1; B then adding A gives 4 and sets both to 2.
FakeApiAnswer FakeApiModel::addAttention(qint64 caller, qint64 target) {
  const FakeUser* other = user(target);
  if (!other || target == caller) return failure(kNotFound, QStringLiteral("no such user"));
  const bool theyFollow = relation(target, caller).status >= 1;
  if (theyFollow || other->friendsVerify == 0) {
    makeFriends(caller, target);
    return success(QJsonObject{{"type", theyFollow ? 4 : 2}});
  }
  FakeRelation mine = relation(caller, target);
  // max() keeps a higher status that the caller's side already has.
  mine.status = std::max(mine.status, 1);
  setRelation(caller, target, mine);
  return success(QJsonObject{{"type", 1}});
}

FakeApiAnswer FakeApiModel::answerApi(const QString& path, const FakeApiRequest& request, qint64 caller) {
  // A missing or non-numeric id becomes 0, which normally ends in a "no such" failure further
  // down.
  const auto idField = [&](const char* name) { return request.field(QLatin1String(name)).toLongLong(); };
  const auto text = [&](const char* name) { return request.field(QLatin1String(name)); };

  if (path == QLatin1String("user/get")) {
    const FakeUser* u = user(idField("userId"));
    return u ? success(userJson(*u, caller)) : failure(kNotFound, QStringLiteral("no such user"));
  }
  if (path == QLatin1String("user/update")) {
    FakeUser* u = user(caller);
    if (!u) return failure(kNotFound, QStringLiteral("no such user"));
    // A field that is present but empty clears the nickname, an absent one leaves it. Room members
    // keep the nickname copied when they joined.
    if (request.hasField("nickname")) u->nickname = text("nickname");
    for (const char* key : {"description"}) {
      if (request.hasField(key)) u->profile.insert(key, text(key));
    }
    // These are stored as numbers so that userJson() sends them as numbers; text that is no number
    // becomes 0.
    for (const char* key : {"userType", "birthday", "sex", "countryId", "provinceId", "cityId", "areaId"}) {
      if (request.hasField(key)) u->profile.insert(key, text(key).toLongLong());
    }
    return success();
  }
  if (path == QLatin1String("user/settings") || path == QLatin1String("user/settings/update")) {
    const bool update = path.endsWith(QLatin1String("update"));
    // Reading takes the user named in the request, while updating is limited to the caller's own
    // settings.
    FakeUser* u = user(update ? caller : idField("userId"));
    if (!u) return failure(kNotFound, QStringLiteral("no such user"));
    if (update) {
      if (request.hasField("friendsVerify")) u->friendsVerify = text("friendsVerify").toInt();
      if (request.hasField("allowAtt")) u->allowAtt = text("allowAtt").toInt();
      if (request.hasField("allowGreet")) u->allowGreet = text("allowGreet").toInt();
    }
    const QJsonObject settings{{"friendsVerify", u->friendsVerify}, {"allowAtt", u->allowAtt}, {"allowGreet", u->allowGreet}};
    // The two answers differ in shape: an update wraps the object in "settings", a read returns it
    // bare.
    return success(update ? QJsonObject{{"settings", settings}} : settings);
  }

  if (path == QLatin1String("friends/attention/list")) {
    QJsonArray all;
    const qint64 owner = request.hasField("userId") ? idField("userId") : caller;
    for (auto it = relations_.constBegin(); it != relations_.constEnd(); ++it) {
      // Entries with status 0 remain in the table after friends/delete and must not be listed,
      // unless the user is blacklisted.
      if (it.key().first != owner || (it->status == 0 && !it->blacklist)) continue;
      const FakeUser* other = user(it.key().second);
      QJsonObject entry{{"toUserId", it.key().second},
                        {"toNickname", other ? other->nickname : QString()},
                        {"status", it->status},
                        {"blacklist", it->blacklist ? 1 : 0},
                        {"createTime", it->createTime}};
      if (!it->remarkName.isNull()) entry.insert("remarkName", it->remarkName);
      all.append(entry);
    }
    return success(page(all, request));
  }
  if (path == QLatin1String("friends/attention/add")) {
    return addAttention(caller, idField("toUserId"));
  }
  if (path == QLatin1String("friends/delete") || path.startsWith(QLatin1String("friends/blacklist/"))) {
    const qint64 target = idField("toUserId");
    if (!user(target)) return failure(kNotFound, QStringLiteral("no such user"));
    FakeRelation mine = relation(caller, target);
    // Deleting sets the status to 0 on both sides but keeps remark names and blacklist flags.
    // Blacklisting touches the caller's side only.
    if (path == QLatin1String("friends/delete")) {
      FakeRelation theirs = relation(target, caller);
      mine.status = 0;
      theirs.status = 0;
      setRelation(target, caller, theirs);
    } else {
      mine.blacklist = path.endsWith(QLatin1String("add"));
    }
    setRelation(caller, target, mine);
    return success();
  }

  if (path == QLatin1String("nearby/user")) {
    QJsonArray all;
    const QString nickname = text("nickname");
    // A missing "sex" and the value -1 both mean that no filter applies.
    const bool anySex = !request.hasField("sex") || text("sex") == QLatin1String("-1");
    for (const FakeUser& u : users_) {
      if (u.userId == caller) continue;
      if (!nickname.isEmpty() && !u.nickname.contains(nickname, Qt::CaseInsensitive)) continue;
      const QJsonObject json = userJson(u, caller);
      // Compared as text, since the JSON holds a number and the request a string. Users without a
      // stored sex carry the default 0 and so match "0".
      if (!anySex && json.value("sex").toVariant().toString() != text("sex")) continue;
      all.append(json);
    }
    return success(page(all, request));
  }

  // "room/list/his" gives just the caller's rooms; "room/list" adds those of others whose isLook
  // is 0.
  if (path == QLatin1String("room/list") || path == QLatin1String("room/list/his")) {
    const bool mineOnly = path.endsWith(QLatin1String("his"));
    QJsonArray all;
    for (FakeRoom& r : rooms_) {
      const bool mine = member(&r, caller) != nullptr;
      if (mine || (!mineOnly && r.isLook == 0)) all.append(roomJson(r, false));
    }
    return success(page(all, request));
  }
  if (path == QLatin1String("room/add")) {
    // Refused here because addRoom() would otherwise make up a jid, and the room would not match
    // the one the client asked for.
    if (text("jid").isEmpty()) return failure(kNotFound, QStringLiteral("no room address"));
    FakeRoom r;
    r.jid = text("jid");
    r.name = text("name");
    r.desc = text("desc");
    r.isLook = text("isLook").toInt();
    r.showRead = text("showRead").toInt();
    r.ownerId = caller;
    const QString id = addRoom(r);
    // Read back from the table: the local `r` has neither the id nor the owner entry that
    // addRoom() put into its copy.
    return success(roomJson(rooms_[id], false));
  }

  // The paths from here on concern an existing room, so an unknown roomId fails before the path is
  // looked at.
  FakeRoom* r = room(text("roomId"));
  if (!r) return failure(kNotFound, QStringLiteral("no such room"));
  if (path == QLatin1String("room/get")) return success(roomJson(*r, true));
  if (path == QLatin1String("room/update")) {
    if (request.hasField("roomName")) r->name = text("roomName");
    if (request.hasField("desc")) r->desc = text("desc");
    if (request.hasField("notice")) r->notice = text("notice");
    if (request.hasField("showRead")) r->showRead = text("showRead").toInt();
    if (request.hasField("isLook")) r->isLook = text("isLook").toInt();
    return success(roomJson(*r, false));
  }
  if (path == QLatin1String("room/delete")) {
    rooms_.remove(r->id);
    return success();
  }
  if (path == QLatin1String("room/member/update")) {
    // "text" holds a JSON array of user ids, as numbers or strings, for adding several at once.
    // Text that does not parse yields an empty array, so the call succeeds and adds nobody.
    if (request.hasField("text")) {
      const QJsonArray ids = QJsonDocument::fromJson(text("text").toUtf8()).array();
      for (const QJsonValue& id : ids) addMember(r->id, id.toVariant().toLongLong());
      return success();
    }
    const qint64 userId = idField("userId");
    // Does nothing for a present member, so one request can both add a user and set the nickname,
    // or just rename.
    addMember(r->id, userId);
    FakeMember* m = member(r, userId);
    if (m && request.hasField("nickname")) m->nickname = text("nickname");
    return m ? success() : failure(kNotFound, QStringLiteral("no such member"));
  }
  FakeMember* m = member(r, idField("userId"));
  if (!m) return failure(kNotFound, QStringLiteral("no such member"));
  if (path == QLatin1String("room/member/delete")) {
    // Copied first because `m` points into the list that remove_if() rearranges; reading the id
    // through it during the removal could compare with another member.
    const qint64 gone = m->userId;
    r->members.erase(std::remove_if(r->members.begin(), r->members.end(),
                                    [gone](const FakeMember& x) { return x.userId == gone; }),
                     r->members.end());
    return success();
  }
  if (path == QLatin1String("room/member/get")) {
    return success(QJsonObject{{"userId", m->userId}, {"nickname", m->nickname}, {"role", m->role},
                               {"talkTime", m->talkTime}, {"call", ""}, {"videoMeetingNo", ""}});
  }
  // A path added to tokenPaths without a branch of its own ends here, though only if the request
  // names an existing room and member.
  return unknownPath();
}

// Avatars are stored under the user id given in the form, other files under a new path whose
// address is returned.
FakeApiAnswer FakeApiModel::answerUpload(const QString& path, const FakeApiRequest& request) {
  if (path == QLatin1String("upload/UploadAvatarServlet")) {
    const FormPart* file = request.filePart();
    const qint64 userId = request.field(QStringLiteral("userId")).toLongLong();
    if (!file || userId <= 0) return failure(kNotFound, QStringLiteral("no user or no file"));
    setAvatar(userId, file->data);
    return success(QJsonObject{});
  }
  if (path != QLatin1String("upload/UploadServlet")) return unknownPath();
  // The four lists are present even when empty, so a reader can rely on each key.
  QJsonObject lists{{"audios", QJsonArray()}, {"images", QJsonArray()}, {"videos", QJsonArray()}, {"others", QJsonArray()}};
  bool any = false;
  for (const FormPart& part : request.parts) {
    // Parts without a file name are ordinary form fields, not uploads.
    if (part.fileName.isEmpty()) continue;
    any = true;
    const QString stored = storeFile(part.fileName, part.data, part.contentType);
    // Slashes are left as they are so the path keeps its levels: "u/3/my photo.jpg" becomes
    // "u/3/my%20photo.jpg". media() expects the unencoded form.
    const QString url = mediaUrl_ + QString::fromLatin1(QUrl::toPercentEncoding(stored, "/"));
    const QString list = uploadListOf(part.fileName);
    // toArray() returns a copy, so the extended array has to be put back into `lists`; several
    // files of one kind then share a list in upload order.
    QJsonArray entries = lists.value(list).toArray();
    entries.append(QJsonObject{{"oFileName", part.fileName}, {"oUrl", url}, {"status", 1}});
    lists.insert(list, entries);
  }
  return any ? success(lists) : failure(kNotFound, QStringLiteral("no file"));
}
