/*
 * Translates between a message record and the JSON body of its stanza, and reads history items
 * that hold such a body as text. Incoming values may arrive as different JSON types, so small
 * converters turn them into text, finite numbers, whole numbers or flags before the setters run.
 * Both history readers go through fromDictionary(), which also deciphers the content; the
 * one-to-one reader then replaces the ids. Outgoing bodies are written into the record's own
 * dictionary, which lives on between calls.
 */
#include "VQMessageCodec.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>

#include "DESUtil.h"
#include "VQJsonText.h"
#include "VQMessageObject.h"
#include "VQNumber.h"

namespace {

// An id or name as text: a JSON number becomes its decimal text; absent stays null.
QString jsonText(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Double: {
      const double d = v.toDouble();
      // A whole number must not gain a fraction or exponent: 10005.0 becomes "10005". The bound
      // keeps the cast inside qint64, whose limit is about 9.22e18; other values, such as 1.5,
      // take the next line.
      if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return QString::number(qint64(d));
      return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
      return QString();
  }
}

// A number, also one sent as text; "nan" and "inf" are none.
std::optional<double> jsonNumber(const QJsonValue& v) {
  if (v.isDouble()) return VQNumber::isFinite(v.toDouble()) ? std::optional<double>(v.toDouble()) : std::nullopt;
  if (v.isBool()) return v.toBool() ? 1.0 : 0.0;
  if (v.isString()) {
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (ok && VQNumber::isFinite(d)) return d;
  }
  return std::nullopt;
}

// A whole number: an integer text exactly, anything else through the clamping conversion.
std::optional<qint64> jsonInteger(const QJsonValue& v) {
  // Going through a double would lose digits above 2^53: "9007199254740993" would come out as
  // 9007199254740992. Text that is no integer falls through, so "1e3" is read as 1000.
  if (v.isString()) {
    bool ok = false;
    const qint64 i = v.toString().toLongLong(&ok);
    if (ok) return i;
  }
  const auto d = jsonNumber(v);
  return d ? std::optional<qint64>(VQNumber::toInt64(*d)) : std::nullopt;
}

// A non-zero number counts as true, also as text, so 1 and "1" do. The word "true" as text is no
// number and gives false.
bool jsonTrue(const QJsonValue& v) { return jsonNumber(v).value_or(0.0) != 0.0; }

// The target dictionary is reused, so an absent value has to remove its key; otherwise the value
// of an earlier call would stay in the body.
template <typename T>
void putOrRemove(QJsonObject& d, const QString& key, const std::optional<T>& v) {
  if (v) {
    d.insert(key, QJsonValue(*v));
  } else {
    d.remove(key);
  }
}
void putOrRemove(QJsonObject& d, const QString& key, const QString& v) {
  // Only a null string counts as absent; an empty one is written as "".
  if (v.isNull()) {
    d.remove(key);
  } else {
    d.insert(key, v);
  }
}

// Text from the server's history or a peer's content: read as VQJsonText reads it, or empty.
QJsonObject parseObject(const QString& text) { return VQJsonText::object(text).value_or(QJsonObject()); }

// The outgoing cipher takes the send time, written "%f", as its key argument.
QString encipher(const QString& content, std::optional<double> timeSend) {
  // The six decimals belong to the key text: 1700000000.5 gives "1700000000.500000", an absent
  // time "0.000000".
  return DESUtil::encryptDESStr(content, QString::asprintf("%f", timeSend.value_or(0.0)));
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
    // xmlGetProp() returns an allocated copy, which has to be released with xmlFree() after the
    // conversion. "10005@host" yields "10005"; a value without an at sign is kept whole.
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

// Rewrites the record's dictionary in place, so records sharing it through copy() see the new
// values too, and keys not handled here stay. The caller gets a separate value.
QJsonObject VQMessageCodec::toDictionary(VQMessageObject& m) {
  if (!m.dictionary()) m.setDictionary(std::make_shared<QJsonObject>());
  QJsonObject& d = *m.dictionary();
  // One-to-one bodies carry no id: the null string removes the key, and fromDictionary() then
  // relies on its stanzaId for the cipher key.
  putOrRemove(d, QStringLiteral("messageId"), m.getIsGroup() ? m.messageId() : QString());
  putOrRemove(d, QStringLiteral("fromUserName"), m.fromUserName());
  putOrRemove(d, QStringLiteral("toUserName"), m.toUserName());
  d.insert(QStringLiteral("timeSend"), m.timeSend() ? VQNumber::toInt64(*m.timeSend()) : qint64(0));
  d.insert(QStringLiteral("type"), m.type());
  putOrRemove(d, QStringLiteral("fromUserId"), m.fromUserId());
  putOrRemove(d, QStringLiteral("toUserId"), m.toUserId());
  putOrRemove(d, QStringLiteral("objectId"), m.objectId());
  putOrRemove(d, QStringLiteral("fileName"), m.fileName());
  putOrRemove(d, QStringLiteral("fileSize"), m.fileSize());
  putOrRemove(d, QStringLiteral("location_x"), m.location_x());
  putOrRemove(d, QStringLiteral("location_y"), m.location_y());
  putOrRemove(d, QStringLiteral("timeLen"), m.timeLen());
  putOrRemove(d, QStringLiteral("isReadDel"), m.isReadDel().value_or(false) ? std::optional<int>(1) : std::nullopt);
  if (m.isEncrypt().value_or(false)) {
    d.insert(QStringLiteral("isEncrypt"), 1);
    d.insert(QStringLiteral("content"), encipher(m.content(), m.timeSend()));
  } else {
    d.remove(QStringLiteral("isEncrypt"));
    putOrRemove(d, QStringLiteral("content"), m.content());
  }
  return d;
}

// Replaces fields instead of merging: a missing key leaves a null string, an absent number or a
// false flag, and 0 for the type and for the receive and read times. The group flag is not
// touched.
void VQMessageCodec::fromDictionary(VQMessageObject& m, const QJsonObject& b, const QString& stanzaId) {
  m.setFromUserId(jsonText(b.value(QStringLiteral("fromUserId"))));
  m.setToUserId(jsonText(b.value(QStringLiteral("toUserId"))));
  m.setFromUserName(jsonText(b.value(QStringLiteral("fromUserName"))));
  m.setToUserName(jsonText(b.value(QStringLiteral("toUserName"))));
  m.setIsEncrypt(jsonTrue(b.value(QStringLiteral("isEncrypt"))));
  const QString received = jsonText(b.value(QStringLiteral("content")));
  // Set first and replaced below only by a non-empty plain text, so content that cannot be
  // deciphered stays as it arrived.
  m.setContent(received);
  if (*m.isEncrypt()) {
    QString keyId = jsonText(b.value(QStringLiteral("messageId")));
    if (keyId.isEmpty()) keyId = stanzaId;
    const QString key = DESUtil::messageKey(jsonNumber(b.value(QStringLiteral("timeSend"))).value_or(0.0), keyId);
    const QString plain = DESUtil::decryptDESStr(received, key);
    if (!plain.isEmpty()) m.setContent(plain);
  }
  m.setIsReadDel(jsonTrue(b.value(QStringLiteral("isReadDel"))));
  m.setTimeSend(jsonNumber(b.value(QStringLiteral("timeSend"))));
  m.setTimeReceive(double(jsonInteger(b.value(QStringLiteral("timeReceive"))).value_or(0)));
  m.setType(VQNumber::toInt32(jsonInteger(b.value(QStringLiteral("type"))).value_or(0)));
  m.setMessageId(jsonText(b.value(QStringLiteral("messageId"))));
  m.setMessageNo(jsonInteger(b.value(QStringLiteral("messageNo"))));
  m.setFileName(jsonText(b.value(QStringLiteral("fileName"))));
  m.setLocation_x(jsonNumber(b.value(QStringLiteral("location_x"))));
  m.setLocation_y(jsonNumber(b.value(QStringLiteral("location_y"))));
  m.setTimeLen(jsonInteger(b.value(QStringLiteral("timeLen"))));
  m.setFileSize(jsonInteger(b.value(QStringLiteral("fileSize"))));
  m.setObjectId(jsonText(b.value(QStringLiteral("objectId"))));
  m.setIsReceive(VQReceiveState::kReceived);
  m.setIsSend(VQSendState::kDelivered);
  m.setIsRead(jsonTrue(b.value(QStringLiteral("isRead"))));
  m.setIsUpload(true);
  m.setReadPersons(jsonInteger(b.value(QStringLiteral("readPersons"))));
  m.setReadTime(double(jsonInteger(b.value(QStringLiteral("readTime"))).value_or(0)));
}

void VQMessageCodec::fromGroupXmlDict(VQMessageObject& m, const QVariantMap& item) {
  fromDictionary(m, parseObject(unquote(item.value(QStringLiteral("body")))));
}

void VQMessageCodec::fromXmlDict(VQMessageObject& m, const QVariantMap& item) {
  fromDictionary(m, parseObject(unquote(item.value(QStringLiteral("body")))));
  const StanzaAddresses addresses = stanzaAddresses(unquote(item.value(QStringLiteral("message"))));
  // The assignments from here on must follow fromDictionary(), which sets the same fields from the
  // body. Without an item "messageId" the body's id stays.
  if (item.contains(QStringLiteral("messageId")))
    m.setMessageId(item.value(QStringLiteral("messageId")).toString());
  // A user part such as "10005_x" is reduced to "10005"; a missing address becomes "0".
  m.setFromUserId(QString::number(VQMessageCodec::leadingInteger(addresses.from)));
  m.setToUserId(QString::number(VQMessageCodec::leadingInteger(addresses.to)));
}


// Parses the content anew on each call. Text that is no object, or an object without the key, ends
// in an undefined JSON value and so in an invalid QVariant.
QVariant VQMessageCodec::contentValue(const QString& content, const QString& key) {
  return parseObject(content).value(key).toVariant();
}

QVariant VQMessageCodec::contentValue(const QString& content, const QString& key, const QString& subKey) {
  return parseObject(content).value(key).toObject().value(subKey).toVariant();
}

QVariant VQMessageCodec::contentValue(const QString& content, const QString& key, int index) {
  return parseObject(content).value(key).toArray().at(index).toVariant();
}

qint64 VQMessageCodec::leadingInteger(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+"));
  const auto m = number.match(text);
  // " 42abc" gives 42. Digits beyond the range of qint64 make toLongLong() fail and return 0, the
  // same answer as for no number.
  return m.hasMatch() ? m.captured(0).trimmed().toLongLong() : 0;
}
