#pragma once
// JSON text from outside (message bodies, history items, the service's answers) made into Qt's
// JSON values.
//
// Qt 5.15's parser keeps memory it never frees when an object repeats a key whose first value is
// an object or an array ({"a":{"b":1},"a":1}); a peer could grow our memory with every message.
// So text in which any object repeats a key (compared after unescaping, as Qt compares them) is
// refused before Qt sees it. No sender of ours writes such text. The check is a scan of the text
// that builds nothing; reading the text with a second JSON library costs two to three times Qt's
// own parse of a chat body, the scan a fraction of it.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace VQJsonText {

// The JSON object that the UTF-8 text is, or nullopt when it is not exactly one JSON object or
// repeats a key in any of its objects.
std::optional<QJsonObject> object(const QByteArray& text);
std::optional<QJsonObject> object(const QString& text);

// The check object() makes before Qt's parser sees the text, in one pass without building values:
// false when an object repeats a key or the brackets do not match. It does not check the rest of
// the grammar; Qt's parser does that after it.
bool hasUniqueKeys(const QByteArray& text);

}  // namespace VQJsonText
