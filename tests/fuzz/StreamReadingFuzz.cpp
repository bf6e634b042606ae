// Fuzz target: the XMPP stream's reading of what the server sends, bytes in, stanzas out. The
// bytes are cut into reads and decoded as the socket's reads are; every element the stream hands
// on is read as the client reads it (message, presence and IQ classes, and the generic element
// tree that keeps unknown extensions).
//
// Checked: no element handed on is nested deeper than the stream's limit nor has an element with
// more attributes than its limit, and none is larger than what the stream may hold. libFuzzer's
// memory limit stands for the rest of "bounded memory".
//
// Input: the first byte is the size of each read (0: the whole rest at once); the rest is the
// stream, from its XML declaration or stream open element on.

#include <QByteArray>
#include <QDomElement>
#include <QTextCodec>
#include <QTextDecoder>
#include <QXmlStreamWriter>

#include <QXmppElement.h>
#include <QXmppIq.h>
#include <QXmppMessage.h>
#include <QXmppPresence.h>
#include <QXmppStream.h>

#include <memory>
#include <utility>
#include <vector>

#include "FuzzEnv.h"

namespace {
// The stream's limits (see third_party/qxmpp/README.md).
constexpr int kMaxDepth = 64;
constexpr int kMaxAttributes = 64;
constexpr int kMaxElement = 4 * 1024 * 1024;
}  // namespace

// The name QXmppStream lets feed its data handling directly.
class tst_QXmppStream : public QXmppStream {
 public:
  tst_QXmppStream() : QXmppStream(nullptr) {}
  void feed(const QString& data) { processData(data); }

 protected:
  void handleStream(const QDomElement&) override {}
  void handleStanza(const QDomElement& element) override {
    if (element.isNull()) return;  // a whitespace ping
    check(element);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    const QString name = element.tagName();
    if (name == QLatin1String("message")) {
      QXmppMessage m;
      m.parse(element);
      m.toXml(&writer);
    } else if (name == QLatin1String("presence")) {
      QXmppPresence p;
      p.parse(element);
      p.toXml(&writer);
    } else if (name == QLatin1String("iq")) {
      QXmppIq iq;
      iq.parse(element);
      iq.toXml(&writer);
    }
    QXmppElement(element).toXml(&writer);
  }

 private:
  static void check(const QDomElement& top) {
    std::vector<std::pair<QDomElement, int>> todo{{top, 1}};
    qint64 characters = 0;
    while (!todo.empty()) {
      const auto [e, depth] = todo.back();
      todo.pop_back();
      FUZZ_CHECK(depth <= kMaxDepth, QStringLiteral("an element %1 levels deep was handed on").arg(depth));
      FUZZ_CHECK(e.attributes().count() <= kMaxAttributes,
                 QStringLiteral("an element with %1 attributes was handed on").arg(e.attributes().count()));
      for (auto n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement()) todo.emplace_back(n.toElement(), depth + 1);
        else characters += n.nodeValue().size();
      }
    }
    FUZZ_CHECK(characters <= kMaxElement, QStringLiteral("an element of %1 characters was handed on").arg(characters));
  }
};

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzEnv::start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int read = data[0] == 0 ? int(size) : data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
  tst_QXmppStream stream;
  std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForMib(106)->makeDecoder());
  for (int at = 0; at < bytes.size(); at += read) stream.feed(decoder->toUnicode(bytes.mid(at, read)));
  return 0;
}
