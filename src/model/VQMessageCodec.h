#pragma once
// The body codec of a message: the JSON body a stanza carries (with the cipher of enciphered
// contents), the items of the server's history, and the JSON some contents hold.

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class VQMessageObject;

class VQMessageCodec {
 public:
  // Fills m's dictionary() from its fields (an absent field removes its key) and returns it.
  static QJsonObject toDictionary(VQMessageObject& m);
  // Fills m from a received body. stanzaId stands in for a missing "messageId" when the
  // per-message key of an enciphered body is built.
  static void fromDictionary(VQMessageObject& m, const QJsonObject& body, const QString& stanzaId = QString());
  // A history item of a one-to-one conversation: "body", "message" (the stanza as XML text) and
  // optionally "messageId"; the addresses come from the stanza.
  static void fromXmlDict(VQMessageObject& m, const QVariantMap& item);
  // A history item of a room: "body".
  static void fromGroupXmlDict(VQMessageObject& m, const QVariantMap& item);

  // A value of a content that is a JSON object (invalid when it is not one).
  static QVariant contentValue(const QString& content, const QString& key);
  static QVariant contentValue(const QString& content, const QString& key, const QString& subKey);
  static QVariant contentValue(const QString& content, const QString& key, int index);

  // The leading integer of a text, as the other clients read ids ("0" when there is none).
  static qint64 leadingInteger(const QString& text);
};
