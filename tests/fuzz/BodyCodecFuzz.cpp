// Fuzz target: the body codec. The input up to its first NUL byte is a message body as it comes
// from a peer; what follows the NUL, if anything, is the stanza XML of a history item (otherwise
// a plain one stands in).
//
// Every reader of a body runs on it: the stanza reader (fromDictionary), the one-to-one and group
// history-item readers, the summary text. Checked: for a body that is not enciphered, encoding
// what was read and reading that again gives the same encoding, so a message forwarded or resent
// by us says what we understood.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include "FuzzEnv.h"
#include "VQJsonText.h"
#include "VQMessageObject.h"

namespace {
const QString kStanzaId = QStringLiteral("stanza-1");
const QString kPlainStanza =
    QStringLiteral("<message from=\"100002@im.fuzz/peer\" to=\"20000001@im.fuzz/tarnel\" type=\"chat\"/>");

QByteArray encoded(VQMessageObject& m) { return QJsonDocument(m.toDictionary()).toJson(QJsonDocument::Compact); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzEnv::start(argc, argv);
  FuzzEnv::signIn();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  const int nul = bytes.indexOf('\0');
  const QByteArray bodyText = nul < 0 ? bytes : bytes.left(nul);
  const QString stanzaXml = nul < 0 ? kPlainStanza : QString::fromUtf8(bytes.mid(nul + 1));

  const QJsonObject body = VQJsonText::object(bodyText).value_or(QJsonObject());
  VQMessageObject m;
  m.fromDictionary(body, kStanzaId);
  (void)m.getLastContent();
  (void)m.isVisible();
  (void)m.getTableName();
  const QByteArray once = encoded(m);
  if (!m.isEncrypt().value_or(false)) {
    VQMessageObject again;
    again.fromDictionary(VQJsonText::object(once).value_or(QJsonObject()), kStanzaId);
    const QByteArray twice = encoded(again);
    FUZZ_CHECK(twice == once, QStringLiteral("re-encoding changed the body: %1 then %2")
                                  .arg(QString::fromUtf8(once), QString::fromUtf8(twice)));
  }

  const QString text = QString::fromUtf8(bodyText);
  VQMessageObject single;
  single.fromXmlDict({{QStringLiteral("body"), text}, {QStringLiteral("message"), stanzaXml}});
  (void)single.getLastContent();
  VQMessageObject group;
  group.fromGroupXmlDict({{QStringLiteral("body"), text}});
  (void)group.getLastContent();
  return 0;
}
