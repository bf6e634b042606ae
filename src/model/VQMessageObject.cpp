#include "VQMessageObject.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>

#include "DESUtil.h"
#include "TimeUtil.h"
#include "VQClock.h"
#include "VQConstant.h"
#include "VQNotificationCenter.h"
#include "VQRoomRemind.h"
#include "VQRow.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"

namespace {

const QString kFriendProtocolAccount = QStringLiteral("10001");
const QString kSystemAccount = QStringLiteral("10000");
const QString kBlogAccount = QStringLiteral("10002");

QString localized(const QString& key) { return VQConstant::L(key); }

QString myUserId() { return VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId); }

QString msgTable(const QString& peerId) { return VQSql::quoted(QStringLiteral("msg_") + peerId); }

// Index names start with "index_" so that they never meet a "msg_" table of another peer, and end
// in a suffix that no other index name ends in.
void createTable(SQLite::Database* db, const QString& peerId) {
  const QString table = msgTable(peerId);
  VQSql::exec(db, QStringLiteral(
                      "CREATE TABLE IF NOT EXISTS %1 (messageNo INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
                      "UNIQUE, fromUserId VARCHAR, toUserId VARCHAR, content VARCHAR, timeSend DATETIME, "
                      "timeReceive DATETIME, type INTEGER, messageId VARCHAR, fileData VARCHAR, fileName "
                      "VARCHAR, fileSize INTEGER, location_x INTEGER, location_y INTEGER, timeLen INTEGER, "
                      "isRead INTEGER, isSend INTEGER, objectId TEXT, isReceive INTEGER, isUpload INTEGER, "
                      "fromUserName VARCHAR, toUserName VARCHAR, isReadDel INTEGER, fromId VARCHAR, toId "
                      "VARCHAR, readPersons INTEGER, readTime DATETIME)")
                      .arg(table));
  // Without these the duplicate test reads the whole conversation for every stored message and
  // every history page sorts the whole table.
  VQSql::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (messageId)")
                      .arg(VQSql::quoted(QStringLiteral("index_msg_%1_messageId").arg(peerId)), table));
  VQSql::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (timeSend, messageNo, type, fromUserId, toUserId)")
                      .arg(VQSql::quoted(QStringLiteral("index_msg_%1_timeSend").arg(peerId)), table));
}

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

VQMessageObject::VQMessageObject() : dictionary_(std::make_shared<QJsonObject>()) {}

VQMessagePtr VQMessageObject::sharedInstance() {
  static const VQMessagePtr instance = std::make_shared<VQMessageObject>();
  return instance;
}

// ---- derived values and predicates ----

bool VQMessageObject::getIsMySend() const {
  const QString me = myUserId();
  return !me.isEmpty() && fromUserId_ == me;
}

bool VQMessageObject::getIsGroup() const { return toUserId_.size() > 12 || isGroup_; }

QString VQMessageObject::getTableName() const {
  if (isAddFriendMsg()) return kFriendProtocolAccount;
  if (getIsGroup()) return toUserId_;
  if (toUserId_ == myUserId()) return fromUserId_;
  return toUserId_;
}

bool VQMessageObject::isVisible() const {
  const int t = type_;
  if (t == 0 || t == VQMessageType::kRead || inRange(t, 100, 102) || inRange(t, 110, 112) ||
      t == VQMessageType::kTyping || t == VQMessageType::kWithdraw)
    return false;
  if (t < 100) return true;
  return t == 103 || t == 104 || t == 113 || t == 114 || t == VQMessageType::kVideoMeeting ||
         t == VQMessageType::kAudioMeeting;
}

bool VQMessageObject::isRoomControlMsg() const { return type_ / 100 == 9; }
bool VQMessageObject::isAddFriendMsg() const { return type_ / 100 == 5; }

bool VQMessageObject::isPinbaMsg() const {
  const int t = type_;
  return inRange(t, 11, 14) || t == 16 || t == 17 || inRange(t, 19, 21) || t == 31;
}

bool VQMessageObject::isAudioMeetingMsg() const { return inRange(type_, 120, 125); }

bool VQMessageObject::isAtMe() const {
  if (!getIsGroup() || objectId_.isEmpty()) return false;
  if (objectId_ == toUserId_) return true;
  const QString me = myUserId();
  if (me.isEmpty()) return false;
  static const QRegularExpression separators(QStringLiteral("[^0-9A-Za-z_.\\-]+"));
  return objectId_.split(separators, Qt::SkipEmptyParts).contains(me);
}

// ---- store ----

void VQMessageObject::setMsgId() {
  messageId_ = QUuid::createUuid().toString(QUuid::Id128);
}

bool VQMessageObject::insert(const QString& roomId) {
  QString table = roomId;
  if (!getIsMySend()) {
    if (isRoomControlMsg()) {
      doReceiveRoomRemind();
      doNewRemindMsg();
      table = objectId_;
    }
    if (type_ == VQMessageType::kRedPacketTaken) {
      type_ = VQMessageType::kRemind;
      content_ = fromUserName_ + localized(QStringLiteral("VQRed_whoGet"));
      if (!objectId_.isEmpty()) {
        toUserId_ = objectId_;
        table = objectId_;
        isGroup_ = true;
      }
    }
  } else if (messageId_.isEmpty()) {
    setMsgId();
    if (!getIsGroup()) fromUserName_ = VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserNickname);
  }
  changeVideoChatContent();
  if (!isVisible() && type_ != VQMessageType::kRead && !isAddFriendMsg()) return false;
  if (!table.isEmpty() || getIsGroup()) return doInsertRoomMsg(table);
  return doInsertMsg(myUserId(), getTableName());
}

bool VQMessageObject::doInsertRoomMsg(const QString& tableId) {
  isGroup_ = true;
  return doInsertMsg(myUserId(), tableId.isEmpty() ? getTableName() : tableId);
}

bool VQMessageObject::doInsertMsg(const QString& userId, const QString& tableId) {
  if (userId.isEmpty()) return false;
  SQLite::Database* db = VQUserDb::sharedInstance().openUserDb(userId);
  if (!db) return false;
  createTable(db, tableId);
  const QString table = msgTable(tableId);
  if (VQSql::scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE messageId=? LIMIT 1").arg(table), {messageId_})
          .isValid())
    return false;
  if (type_ == VQMessageType::kRead && getIsGroup() &&
      VQSql::scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE content=? AND fromUserId=? LIMIT 1").arg(table),
                    {content_, fromUserId_})
          .isValid())
    return false;
  return VQSql::exec(
      db,
      QStringLiteral("INSERT INTO %1 (fromUserId, toUserId, content, type, messageId, timeSend, timeReceive, "
                     "fileData, fileName, fileSize, location_x, location_y, timeLen, isRead, isSend, objectId, "
                     "isReceive, isUpload, fromUserName, toUserName, isReadDel, fromId, toId, readPersons, "
                     "readTime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
          .arg(table),
      {fromUserId_, toUserId_, content_, type_, messageId_, VQRow::bind(timeSend_), VQRow::bind(timeReceive_), QVariant(),
       fileName_, VQRow::bind(fileSize_), VQRow::bind(location_x_), VQRow::bind(location_y_), VQRow::bind(timeLen_),
       VQRow::bind(isRead_), VQRow::bind(isSend_), objectId_, VQRow::bind(isReceive_), VQRow::bind(isUpload_), fromUserName_,
       toUserName_, VQRow::bind(isReadDel_), QVariant(), QVariant(), VQRow::bind(readPersons_), VQRow::bind(readTime_)});
}

void VQMessageObject::fromRs(const QVariantMap& row) {
  fromUserId_ = VQRow::text(row, QStringLiteral("fromUserId"));
  fromUserName_ = VQRow::text(row, QStringLiteral("fromUserName"));
  toUserId_ = VQRow::text(row, QStringLiteral("toUserId"));
  toUserName_ = VQRow::text(row, QStringLiteral("toUserName"));
  content_ = VQRow::text(row, QStringLiteral("content"));
  messageId_ = VQRow::text(row, QStringLiteral("messageId"));
  fileName_ = VQRow::text(row, QStringLiteral("fileName"));
  objectId_ = VQRow::text(row, QStringLiteral("objectId"));
  timeSend_ = VQRow::real(row, QStringLiteral("timeSend"));
  timeReceive_ = VQRow::real(row, QStringLiteral("timeReceive"));
  readTime_ = VQRow::real(row, QStringLiteral("readTime"));
  type_ = int(VQRow::int64(row, QStringLiteral("type")).value_or(0));
  messageNo_ = VQRow::int64(row, QStringLiteral("messageNo"));
  location_x_ = VQRow::real(row, QStringLiteral("location_x"));
  location_y_ = VQRow::real(row, QStringLiteral("location_y"));
  isSend_ = VQRow::int32(row, QStringLiteral("isSend"));
  isRead_ = VQRow::flag(row, QStringLiteral("isRead"));
  timeLen_ = VQRow::int64(row, QStringLiteral("timeLen"));
  fileSize_ = VQRow::int64(row, QStringLiteral("fileSize"));
  isReceive_ = VQRow::int32(row, QStringLiteral("isReceive"));
  if (isReceive_.value_or(0) == 0) isReceive_ = VQReceiveState::kFailed;
  isUpload_ = VQRow::flag(row, QStringLiteral("isUpload"));
  readPersons_ = VQRow::int64(row, QStringLiteral("readPersons"));
  isReadDel_ = VQRow::flag(row, QStringLiteral("isReadDel"));
  isGroup_ = toUserId_.size() > 12;
}

VQMessageList VQMessageObject::fetchList(const QString& peerId, const QString& sql, const QVariantList& binds) const {
  VQMessageList list;
  if (myUserId().isEmpty()) return list;
  const auto rows = VQSql::query(VQUserDb::currentDb(), sql.arg(msgTable(peerId)), binds);
  if (!rows) return list;
  list.reserve(rows->size());
  for (const auto& row : *rows) {
    auto m = std::make_shared<VQMessageObject>();
    m->fromRs(row);
    list.push_back(std::move(m));
  }
  return list;
}

VQMessageList VQMessageObject::fetchMessageListWithUser(const QString& peerId, int page) const {
  VQMessageList list = fetchList(peerId,
                                 QStringLiteral("SELECT * FROM %1 WHERE (fromUserId=? OR toUserId=?) AND type<>26 "
                                                "ORDER BY timeSend DESC, messageNo DESC LIMIT 20 OFFSET ?*20"),
                                 {peerId, peerId, page});
  std::reverse(list.begin(), list.end());
  return list;
}

VQMessageList VQMessageObject::fetchAllMessageListWithUser(const QString& peerId) const {
  VQMessageList list = fetchList(
      peerId,
      QStringLiteral(
          "SELECT * FROM %1 WHERE (fromUserId=? OR toUserId=?) AND type<>26 ORDER BY timeSend DESC, messageNo DESC"),
      {peerId, peerId});
  std::reverse(list.begin(), list.end());
  return list;
}

VQMessageList VQMessageObject::fetchImageMessageListWithUser(const QString& peerId) const {
  qInfo().noquote() << "fetchMessageListWithUser.begin";
  VQMessageList list =
      fetchList(peerId, QStringLiteral("SELECT * FROM %1 WHERE type=2 ORDER BY timeSend, messageNo"), {});
  qInfo().noquote() << "fetchMessageListWithUser.end";
  return list;
}

namespace {
// One update of the row with the record's id in the record's table; only while signed in.
bool updateRow(const QString& peerId, const QString& assignments, QVariantList binds, const QString& messageId) {
  if (myUserId().isEmpty()) return false;
  binds << messageId;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("UPDATE %1 SET %2 WHERE messageId=?").arg(msgTable(peerId), assignments), binds);
}
}  // namespace

bool VQMessageObject::updateIsSend(int state) {
  isSend_ = state;
  timeReceive_ = VQClock::nowSeconds();
  return updateRow(getTableName(), QStringLiteral("isSend=?, timeReceive=?"), {state, *timeReceive_}, messageId_);
}

bool VQMessageObject::updateIsReceive(int state) {
  isReceive_ = state;
  return updateRow(getTableName(), QStringLiteral("isReceive=?, fileName=?"), {state, fileName_}, messageId_);
}

bool VQMessageObject::updateIsUpload(bool uploaded) {
  if (!isSend_) return false;
  isUpload_ = uploaded;
  return updateRow(getTableName(), QStringLiteral("isUpload=?, content=?"), {uploaded ? 1 : 0, content_},
                   messageId_);
}

bool VQMessageObject::update() {
  return updateRow(getTableName(), QStringLiteral("content=?, type=?"), {content_, type_}, messageId_);
}

bool VQMessageObject::updateFromUserName() {
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("UPDATE %1 SET fromUserName=? WHERE fromUserId=?").arg(msgTable(objectId_)),
                     {content_, fromUserId_});
}

bool VQMessageObject::deleteMessage() {
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("DELETE FROM %1 WHERE messageId=?").arg(msgTable(getTableName())), {messageId_});
}

bool VQMessageObject::deleteAll() {
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(), QStringLiteral("DELETE FROM %1").arg(msgTable(getTableName())));
}

bool VQMessageObject::deleteWithFromUser(const QString& fromUserId, const QString& roomId) {
  if (myUserId().isEmpty()) return false;
  return VQSql::exec(VQUserDb::currentDb(),
                     QStringLiteral("DELETE FROM %1 WHERE fromUserId=?").arg(msgTable(roomId)), {fromUserId});
}

VQMessagePtr VQMessageObject::copy() const {
  auto m = std::make_shared<VQMessageObject>(*this);
  m->isGroup_ = getIsGroup();
  return m;
}

void VQMessageObject::copy(const VQMessageObject& o) {
  messageId_ = o.messageId_;
  type_ = o.type_;
  fromUserId_ = o.fromUserId_;
  fromUserName_ = o.fromUserName_;
  toUserId_ = o.toUserId_;
  toUserName_ = o.toUserName_;
  content_ = o.content_;
  fileName_ = o.fileName_;
  objectId_ = o.objectId_;
  fileSize_ = o.fileSize_;
  timeLen_ = o.timeLen_;
  location_x_ = o.location_x_;
  location_y_ = o.location_y_;
  isReadDel_ = o.isReadDel_;
  timeSend_ = o.timeSend_;
  messageNo_ = o.messageNo_;
  isSend_ = o.isSend_;
  isRead_ = o.isRead_;
  isReceive_ = o.isReceive_;
  isUpload_ = o.isUpload_;
  timeReceive_ = o.timeReceive_;
  readPersons_ = o.readPersons_;
  readTime_ = o.readTime_;
  isGroup_ = o.getIsGroup();
}

void VQMessageObject::getHistory(const QVariantList& items, const QString& peerId) {
  for (const QVariant& v : items) {
    const QVariantMap item = v.toMap();
    auto m = std::make_shared<VQMessageObject>();
    if (peerId.size() < 16) {
      m->fromXmlDict(item);
    } else {
      m->fromGroupXmlDict(item);
      m->isGroup_ = true;
    }
    m->toUserId_ = peerId;
    if (!m->isVisible() && m->type_ != VQMessageType::kRead) continue;
    m->isRead_ = true;
    m->insert(peerId);
  }
}

// ---- offered operations ----

VQMessageList VQMessageObject::getSystemChatByPage(int page, const QList<int>& types) const {
  if (types.isEmpty()) return {};
  QStringList marks;
  QVariantList binds;
  for (int t : types) {
    marks << QStringLiteral("?");
    binds << t;
  }
  binds << page;
  return fetchList(kSystemAccount,
                   QStringLiteral("SELECT * FROM %1 WHERE type IN (") + marks.join(QLatin1Char(',')) +
                       QStringLiteral(") ORDER BY timeSend DESC, messageNo DESC LIMIT 20 OFFSET ?*20"),
                   binds);
}

VQMessageList VQMessageObject::fetchBlogMsgListWithUser(int) const {
  return fetchList(kBlogAccount,
                   QStringLiteral("SELECT objectId, type, sum(timeLen) AS timeLen FROM %1 GROUP BY objectId, type "
                                  "ORDER BY objectId DESC LIMIT 1"),
                   {});
}

VQMessageList VQMessageObject::fetchSearchMessageWithUserId(const QString& peerId, const QString& text) const {
  return fetchList(peerId,
                   QStringLiteral("SELECT * FROM %1 WHERE type=1 AND content LIKE ? ORDER BY timeSend DESC, "
                                  "messageNo DESC"),
                   {QStringLiteral("%") + text + QStringLiteral("%")});
}

int VQMessageObject::getLineNumWithUserId(const QString& peerId) const {
  if (myUserId().isEmpty()) return 0;
  return VQSql::scalar(VQUserDb::currentDb(),
                       QStringLiteral("SELECT count(*) FROM %1 WHERE type<>26 AND timeSend<=?").arg(msgTable(peerId)),
                       {VQRow::bind(timeSend_)})
      .toInt();
}

QVariant VQMessageObject::getContentValue(const QString& key) const {
  return QJsonDocument::fromJson(content_.toUtf8()).object().value(key).toVariant();
}

QVariant VQMessageObject::getContentValue(const QString& key, const QString& subKey) const {
  return QJsonDocument::fromJson(content_.toUtf8()).object().value(key).toObject().value(subKey).toVariant();
}

QVariant VQMessageObject::getContentValue(const QString& key, int index) const {
  return QJsonDocument::fromJson(content_.toUtf8()).object().value(key).toArray().at(index).toVariant();
}

QPointF VQMessageObject::getLocation() const {
  return QPointF(location_x_.value_or(0.0), location_y_.value_or(0.0));
}

// ---- body codec ----

namespace {

// An id or name as text: a JSON number becomes its decimal text; absent stays null.
QString jsonText(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Double: {
      const double d = v.toDouble();
      if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return QString::number(qint64(d));
      return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
      return QString();
  }
}

std::optional<double> jsonNumber(const QJsonValue& v) {
  if (v.isDouble()) return v.toDouble();
  if (v.isBool()) return v.toBool() ? 1.0 : 0.0;
  if (v.isString()) {
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (ok) return d;
  }
  return std::nullopt;
}

std::optional<qint64> jsonInteger(const QJsonValue& v) {
  const auto d = jsonNumber(v);
  return d ? std::optional<qint64>(qint64(std::trunc(*d))) : std::nullopt;
}

bool jsonTrue(const QJsonValue& v) { return jsonNumber(v).value_or(0.0) != 0.0; }

template <typename T>
void putOrRemove(QJsonObject& d, const QString& key, const std::optional<T>& v) {
  if (v) {
    d.insert(key, QJsonValue(*v));
  } else {
    d.remove(key);
  }
}
void putOrRemove(QJsonObject& d, const QString& key, const QString& v) {
  if (v.isNull()) {
    d.remove(key);
  } else {
    d.insert(key, v);
  }
}

QJsonObject parseObject(const QString& text) {
  return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The outgoing cipher takes the send time, written "%f", as its key argument.
QString encipher(const QString& content, std::optional<double> timeSend) {
  return DESUtil::encryptDESStr(content, QString::asprintf("%f", timeSend.value_or(0.0)));
}

// The leading integer of a text, as the other clients read ids ("0" when there is none).
qint64 leadingInteger(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+"));
  const auto m = number.match(text);
  return m.hasMatch() ? m.captured(0).trimmed().toLongLong() : 0;
}

struct StanzaAddresses {
  QString from, to;  // user parts, before the at sign
};

// The user parts of the "from" and "to" attributes of a stanza's XML. Entities are not expanded
// and nothing is fetched from the network.
StanzaAddresses stanzaAddresses(const QString& xml) {
  StanzaAddresses out;
  const QByteArray bytes = xml.toUtf8();
  xmlDocPtr doc = xmlReadMemory(bytes.constData(), bytes.size(), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return out;
  if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
    auto userPart = [root](const char* name) {
      xmlChar* value = xmlGetProp(root, reinterpret_cast<const xmlChar*>(name));
      if (!value) return QString();
      const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
      xmlFree(value);
      return text.section(QLatin1Char('@'), 0, 0);
    };
    out.from = userPart("from");
    out.to = userPart("to");
  }
  xmlFreeDoc(doc);
  return out;
}

QString unquote(const QVariant& text) {
  QString s = text.toString();
  s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  return s;
}

}  // namespace

QJsonObject VQMessageObject::toDictionary() {
  if (!dictionary_) dictionary_ = std::make_shared<QJsonObject>();
  QJsonObject& d = *dictionary_;
  putOrRemove(d, QStringLiteral("messageId"), getIsGroup() ? messageId_ : QString());
  putOrRemove(d, QStringLiteral("fromUserName"), fromUserName_);
  putOrRemove(d, QStringLiteral("toUserName"), toUserName_);
  d.insert(QStringLiteral("timeSend"), timeSend_ ? qint64(std::trunc(*timeSend_)) : qint64(0));
  d.insert(QStringLiteral("type"), type_);
  putOrRemove(d, QStringLiteral("fromUserId"), fromUserId_);
  putOrRemove(d, QStringLiteral("toUserId"), toUserId_);
  putOrRemove(d, QStringLiteral("objectId"), objectId_);
  putOrRemove(d, QStringLiteral("fileName"), fileName_);
  putOrRemove(d, QStringLiteral("fileSize"), fileSize_);
  putOrRemove(d, QStringLiteral("location_x"), location_x_);
  putOrRemove(d, QStringLiteral("location_y"), location_y_);
  putOrRemove(d, QStringLiteral("timeLen"), timeLen_);
  putOrRemove(d, QStringLiteral("isReadDel"), isReadDel_.value_or(false) ? std::optional<int>(1) : std::nullopt);
  if (isEncrypt_.value_or(false)) {
    d.insert(QStringLiteral("isEncrypt"), 1);
    d.insert(QStringLiteral("content"), encipher(content_, timeSend_));
  } else {
    d.remove(QStringLiteral("isEncrypt"));
    putOrRemove(d, QStringLiteral("content"), content_);
  }
  return d;
}

void VQMessageObject::fromDictionary() {
  const QJsonObject own = dictionary_ ? *dictionary_ : QJsonObject();
  fromDictionary(own);
}

void VQMessageObject::fromDictionary(const QJsonObject& b, const QString& stanzaId) {
  fromUserId_ = jsonText(b.value(QStringLiteral("fromUserId")));
  toUserId_ = jsonText(b.value(QStringLiteral("toUserId")));
  fromUserName_ = jsonText(b.value(QStringLiteral("fromUserName")));
  toUserName_ = jsonText(b.value(QStringLiteral("toUserName")));
  isEncrypt_ = jsonTrue(b.value(QStringLiteral("isEncrypt")));
  const QString received = jsonText(b.value(QStringLiteral("content")));
  content_ = received;
  if (*isEncrypt_) {
    QString keyId = jsonText(b.value(QStringLiteral("messageId")));
    if (keyId.isEmpty()) keyId = stanzaId;
    const QString key = DESUtil::messageKey(jsonNumber(b.value(QStringLiteral("timeSend"))).value_or(0.0), keyId);
    const QString plain = DESUtil::decryptDESStr(received, key);
    if (!plain.isEmpty()) content_ = plain;
  }
  isReadDel_ = jsonTrue(b.value(QStringLiteral("isReadDel")));
  timeSend_ = jsonNumber(b.value(QStringLiteral("timeSend")));
  timeReceive_ = double(jsonInteger(b.value(QStringLiteral("timeReceive"))).value_or(0));
  type_ = int(jsonInteger(b.value(QStringLiteral("type"))).value_or(0));
  messageId_ = jsonText(b.value(QStringLiteral("messageId")));
  messageNo_ = jsonInteger(b.value(QStringLiteral("messageNo")));
  fileName_ = jsonText(b.value(QStringLiteral("fileName")));
  location_x_ = jsonNumber(b.value(QStringLiteral("location_x")));
  location_y_ = jsonNumber(b.value(QStringLiteral("location_y")));
  timeLen_ = jsonInteger(b.value(QStringLiteral("timeLen")));
  fileSize_ = jsonInteger(b.value(QStringLiteral("fileSize")));
  objectId_ = jsonText(b.value(QStringLiteral("objectId")));
  isReceive_ = VQReceiveState::kReceived;
  isSend_ = VQSendState::kDelivered;
  isRead_ = jsonTrue(b.value(QStringLiteral("isRead")));
  isUpload_ = true;
  readPersons_ = jsonInteger(b.value(QStringLiteral("readPersons")));
  readTime_ = double(jsonInteger(b.value(QStringLiteral("readTime"))).value_or(0));
}

void VQMessageObject::fromGroupXmlDict(const QVariantMap& item) {
  fromDictionary(parseObject(unquote(item.value(QStringLiteral("body")))));
}

void VQMessageObject::fromXmlDict(const QVariantMap& item) {
  fromDictionary(parseObject(unquote(item.value(QStringLiteral("body")))));
  const StanzaAddresses addresses = stanzaAddresses(unquote(item.value(QStringLiteral("message"))));
  if (item.contains(QStringLiteral("messageId")))
    messageId_ = item.value(QStringLiteral("messageId")).toString();
  fromUserId_ = QString::number(leadingInteger(addresses.from));
  toUserId_ = QString::number(leadingInteger(addresses.to));
}

// ---- display texts and room-control events ----

namespace {

// A localised text used as a format with one "%@": the placeholder is replaced, never formatted,
// so a text with other percent signs cannot misread its arguments.
QString filled(const QString& format, const QString& argument) {
  QString text = format;
  const int at = text.indexOf(QStringLiteral("%@"));
  if (at >= 0) text.replace(at, 2, argument);
  return text;
}

QString summaryKey(int type) {
  switch (type) {
    case VQMessageType::kImage:
      return QStringLiteral("VQ_Image");
    case VQMessageType::kVoice:
      return QStringLiteral("VQ_Voice");
    case VQMessageType::kLocation:
      return QStringLiteral("VQ_Location");
    case VQMessageType::kGif:
      return QStringLiteral("emojiVC_Emoji");
    case VQMessageType::kVideo:
      return QStringLiteral("VQ_Video");
    case VQMessageType::kAudio:
      return QStringLiteral("VQAudio");
    case VQMessageType::kCard:
      return QStringLiteral("VQ_Card");
    case VQMessageType::kFile:
      return QStringLiteral("VQ_File");
    case VQMessageType::kRedPacket:
      return QStringLiteral("VQ_RED");
    case VQMessageType::kImageText:
    case VQMessageType::kManyImageText:
      return QStringLiteral("VQGraphic");
    case VQMessageType::kLink:
      return QStringLiteral("VQLink");
    default:
      return QString();
  }
}

}  // namespace

QString VQMessageObject::getLastContent() const {
  const QString key = summaryKey(type_);
  const QString text = key.isNull() ? content_ : QStringLiteral("[%1]").arg(localized(key));
  if (!getIsGroup() || fromUserName_.isEmpty()) return text;
  const QString prefix = fromUserName_ + QLatin1Char(':');
  return text.startsWith(prefix) ? text : prefix + text;
}

void VQMessageObject::doReceiveRoomRemind() {
  if (!isRoomControlMsg()) return;
  auto remind = std::make_shared<VQRoomRemind>();
  remind->fromObject(*this);
  remind->notify();
}

bool VQMessageObject::doNewRemindMsg() {
  namespace R = VQRoomControlMsgType;
  const QString room = objectId_;
  const QString& actor = fromUserName_;
  const QString& target = toUserName_;
  const QString me = myUserId();
  QString text = QStringLiteral("");  // empty, not absent, for the codes without text
  switch (type_) {
    case R::kChangeNickName:
      text = actor + localized(QStringLiteral("VQMessageObject_UpdateNickName")) + content_;
      updateFromUserName();
      break;
    case R::kChangeRoomName:
      text = actor + localized(QStringLiteral("VQMessageObject_UpdateRoomName")) + content_;
      break;
    case R::kDeleteRoom:
      if (toUserId_ == me) {
        text = filled(localized(QStringLiteral("VQ_DissolutionGroup")), actor);
      } else {
        text = actor + localized(QStringLiteral("VQMessage_delRoom")) + QLatin1Char(':') + content_;
      }
      break;
    case R::kDeleteMember:
      if (toUserId_ == fromUserId_) {
        text = actor + localized(QStringLiteral("VQMessageObject_OutGroupChat"));
      } else if (toUserId_ == me) {
        text = filled(localized(QStringLiteral("VQ_OutOfTheGroup")), actor);
      } else {
        text = actor + localized(QStringLiteral("VQMessageObject_KickOut")) + target;
      }
      break;
    case R::kNewNotice:
      text = actor + localized(QStringLiteral("VQMessageObject_AddNewAdv")) + content_;
      break;
    case R::kGag: {
      const qint64 until = leadingInteger(content_);
      text = actor + localized(QStringLiteral("VQMessageObject_Yes")) + target;
      if (until != 0) {
        text += localized(QStringLiteral("VQMessageObject_SetGagWithTime")) +
                TimeUtil::formatDate(QDateTime::fromSecsSinceEpoch(until), QStringLiteral("MM-dd HH:mm"));
      } else {
        text += localized(QStringLiteral("VQMessageObject_CancelGag"));
      }
      break;
    }
    case R::kNewMember:
      if (toUserId_ == fromUserId_) {
        text = actor + localized(QStringLiteral("VQMessageObject_GroupChat"));
      } else {
        text = actor + localized(QStringLiteral("VQMessageObject_InterFriend")) + target;
      }
      break;
    case R::kSetAdmin:
      if (leadingInteger(content_) == 1) {
        text = actor + localized(QStringLiteral("VQSettingVC_Set")) + target + localized(QStringLiteral("VQMessage_admin"));
      } else {
        text = actor + localized(QStringLiteral("CANCEL_ADMINISTRATOR")) + target;
      }
      break;
    case R::kEnterLiveRoom:
      text = target + localized(QStringLiteral("Enter_LiveRoom"));
      break;
    case R::kReadMode:
      text = actor + localized(leadingInteger(content_) == 1 ? QStringLiteral("VQ_Enable") : QStringLiteral("VQ_Disable")) +
             localized(QStringLiteral("VQ_RoomReadMode"));
      break;
    default:
      break;  // 908-912 and unknown codes: a tip without text
  }
  type_ = VQMessageType::kRemind;
  toUserId_ = room;
  content_ = text;
  return true;
}

void VQMessageObject::changeVideoChatContent() {
  if (!inRange(type_, 100, 120)) return;
  const int t = type_;
  const bool video = t >= 110;
  const QString kind = localized(video ? QStringLiteral("VQSip_Videocall") : QStringLiteral("VQSip_Audiocall"));
  const qint64 seconds = timeLen_.value_or(0);
  switch (t) {
    case 100:
    case 110:
      content_ = localized(QStringLiteral("VQSip_invite")) + kind;
      break;
    case 101:
    case 111:
      content_ = localized(QStringLiteral("VQSip_ready")) + kind;
      break;
    case 102:
    case 112:
      content_ = localized(QStringLiteral("VQSip_Accepted")) + kind;
      break;
    case 103:
    case 113:
      content_ = seconds > 0 ? localized(QStringLiteral("VQSip_noanswer"))
                             : localized(QStringLiteral("VQSip_Canceled")) + kind;
      break;
    case 104:
    case 114:
      content_ = localized(QStringLiteral("VQSip_finished")) + kind + QLatin1Char(',') +
                 localized(QStringLiteral("VQSip_timeLenth")) + QLatin1Char(':') + QString::number(int(seconds)) +
                 localized(QStringLiteral("VQ_second"));
      break;
    case VQMessageType::kVideoMeeting:
      content_ = localized(QStringLiteral("VQMeeting_InviteVideoMeeting"));
      break;
    case VQMessageType::kAudioMeeting:
      content_ = localized(QStringLiteral("VQMeeting_InviteAudioMeeting"));
      break;
    default:
      break;  // 105-109 and 116-119 keep their content
  }
}

QString VQMessageObject::friendStatusText(const QString& peerId, int status) {
  const bool room = peerId.size() > 15;
  switch (status) {
    case -1:
      return localized(room ? QStringLiteral("VQMessageObject_ShieldMessage") : QStringLiteral("VQMessageObject_AddBlack"));
    case 0:
      return localized(QStringLiteral("VQMessageObject_NotFriend"));
    case 1:
      return localized(QStringLiteral("VQMessageObject_FollowHim"));
    case 2:
      return localized(room ? QStringLiteral("VQMessageObject_ReceMessage")
                            : QStringLiteral("VQMessageObject_BeFriendAndChat"));
    default:
      return QStringLiteral("");
  }
}

QString VQMessageObject::groupFileText() const {
  QString key;
  switch (type_) {
    case VQMessageType::kFileUpload:
      key = QStringLiteral("VQMessage_fileUpload");
      break;
    case VQMessageType::kFileDelete:
      key = QStringLiteral("VQMessage_fileDelete");
      break;
    case VQMessageType::kFileDownload:
      key = QStringLiteral("VQMessage_fileDownload");
      break;
    default:
      return QStringLiteral("");
  }
  return fromUserName_ + localized(key) + QLatin1Char(':') + fileName_;
}
