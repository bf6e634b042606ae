// How the XMPP stream reads what the server sends: every top-level element is handed on as soon
// as its last byte has arrived, however the stream is cut into reads, with the same DOM a parse of
// the whole stream would give; the stream open element, whitespace pings, stream management
// requests, a restart in the middle of a read and the stream's end keep their meaning.
//
// tst_QXmppStream is the name QXmppStream lets see its data handling directly.

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmppLogger.h>
#include <QXmppStream.h>

#include <functional>
#include <memory>

#include "StackWait.h"

// Feeds text straight into the stream's parser and records what comes out: open elements, stanzas
// as text, pings and warnings. onStanza runs after the stanza is recorded, so a handler can
// restart or feed the stream from inside the callback, as real handlers do.
class tst_QXmppStream : public QXmppStream {
 public:
  tst_QXmppStream() : QXmppStream(nullptr) {
    connect(this, &QXmppLoggable::logMessage, [this](QXmppLogger::MessageType type, const QString& text) {
      if (type == QXmppLogger::WarningMessage) warnings << text;
    });
  }

  void feed(const QString& data) { processData(data); }
  void restart() { handleStart(); }
  void useSocket(QSslSocket* socket) { setSocket(socket); }
  void enableAcks() { enableStreamManagement(true); }
  unsigned int incomingCount() const { return lastIncomingSequenceNumber(); }

  QList<QDomElement> streams;  // each stream open element, in order
  QStringList stanzas;         // each element handed on, as XML text
  int pings = 0;               // whitespace pings
  QStringList warnings;
  std::function<void(const QDomElement&)> onStanza;

  static QString text(const QDomElement& element) {
    QString out;
    QTextStream stream(&out);
    // An indent of -1 adds no line breaks or spaces, so two elements with the same content give
    // the same text and can be compared as strings.
    element.save(stream, -1);
    return out;
  }

 protected:
  void handleStream(const QDomElement& element) override { streams << element; }
  void handleStanza(const QDomElement& element) override {
    // A null element is how the stream reports a whitespace ping. It is counted apart so that
    // stanzas holds real elements only.
    if (element.isNull()) {
      ++pings;
      return;
    }
    stanzas << text(element);
    if (onStanza) onStanza(element);
  }
};

namespace {

// Left unclosed, as on a live connection. Helpers that need a whole document append the end tag,
// and the restart test swaps id 's1' for 's2' to tell two streams apart.
const QString kOpen = QStringLiteral(
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
    "id='s1' from='im.test' version='1.0' xml:lang='en'>");

// Elements of every shape a server sends: nonzas with the stream prefix, stanzas with entities,
// characters outside the BMP, CDATA, nested namespaces and prefixes, whitespace between elements.
const QString kElements = QString::fromUtf8(
    "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>"
    "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</mechanism></mechanisms></stream:features>\n"
    "<message from='10002@im.test/peer' to='10001@im.test' type='chat' id='m1'>"
    "<body>\xe4\xb8\xad\xe6\x96\x87 &amp; &lt;tags&gt; \xf0\x9f\x98\x80 &#x4e2d;</body><request xmlns='urn:xmpp:receipts'/></message>"
    "<iq type='get' id='p1' from='im.test'><ping xmlns='urn:xmpp:ping'/></iq>  "
    "<presence from='room@muc.im.test/nick'><x xmlns='http://jabber.org/protocol/muc#user'>"
    "<item affiliation='owner' role='moderator'/><status code='201'/></x></presence>"
    "<message id='m2'><body><![CDATA[<not a tag> ]]]]></body></message>"
    "<message id='m3' xmlns:foo='urn:foo'><foo:bar attr=\"a&apos;b\">x<foo:baz/>y</foo:bar></message>");

// The elements as one parse of the whole stream gives them: the reference for every cut.
QStringList parsedWhole(const QString& elements) {
  QDomDocument doc;
  EXPECT_TRUE(doc.setContent(kOpen + elements + QStringLiteral("</stream:stream>"), true));
  QStringList out;
  // Walking by element skips the white space between stanzas, which the stream does not hand on as
  // a stanza either.
  for (auto e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    out << tst_QXmppStream::text(e);
  return out;
}

// Where each top-level element of `elements` ends, in characters after kOpen.
QList<int> elementEnds(const QString& elements) {
  // The stream element opens depth 1 and a stanza depth 2, so an end tag that brings the depth
  // back to 1 closes a top-level element. The end of the stream itself brings it to 0 and is not
  // recorded.
  QList<int> ends;
  QXmlStreamReader reader(kOpen + elements + QStringLiteral("</stream:stream>"));
  int depth = 0;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) ++depth;
    if (token == QXmlStreamReader::EndElement && --depth == 1)
      ends << int(reader.characterOffset()) - kOpen.size();
  }
  return ends;
}

QString chatMessage(int i) {
  // One arg() fills both places: for 7 the id is flood-7 and the text says message 7.
  return QStringLiteral("<message from='10002@im.test/peer' to='10001@im.test' type='chat' id='flood-%1'>"
                        "<body>{\"type\":1,\"content\":\"message %1, of ordinary length\"}</body>"
                        "<request xmlns='urn:xmpp:receipts'/><delay xmlns='urn:xmpp:delay' stamp='2026-01-01T00:00:00Z'/>"
                        "</message>")
      .arg(i);
}

}  // namespace

TEST(StreamReading, StanzaCutAtEveryOffsetArrivesWholeAndAtOnce) {
  const QStringList expected = parsedWhole(kElements);
  const QList<int> ends = elementEnds(kElements);
  ASSERT_EQ(expected.size(), 6);
  ASSERT_EQ(ends.size(), expected.size());
  const QString all = kOpen + kElements;
  // Both extremes are included: at 0 everything comes in the second read, at all.size() everything
  // in the first. The guards around feed() keep an empty read from being passed in.
  for (int cut = 0; cut <= all.size(); ++cut) {
    SCOPED_TRACE(cut);
    tst_QXmppStream stream;
    if (cut > 0) stream.feed(all.left(cut));
    // Every element complete before the cut is handed on without waiting for the next read.
    const int before = int(std::count_if(ends.begin(), ends.end(), [&](int end) { return end + kOpen.size() <= cut; }));
    // An element counts from the cut just after its last character: one that ends 100 characters
    // after kOpen is expected from a cut of kOpen.size() + 100 onward, and not at one less.
    ASSERT_EQ(stream.stanzas.size(), before);
    ASSERT_EQ(stream.streams.size(), cut >= kOpen.size() ? 1 : 0);
    if (cut < all.size()) stream.feed(all.mid(cut));
    ASSERT_EQ(stream.streams.size(), 1);
    EXPECT_EQ(stream.streams[0].attribute(QStringLiteral("id")), QStringLiteral("s1"));
    EXPECT_EQ(stream.streams[0].attribute(QStringLiteral("version")), QStringLiteral("1.0"));
    ASSERT_EQ(stream.stanzas, expected);
    // The sample has white space between elements, but no cut leaves a read made of it alone: the
    // first read starts with the XML declaration and the second ends with a tag.
    EXPECT_EQ(stream.pings, 0);
  }
}

TEST(StreamReading, StreamReadOneCharacterAtATimeGivesTheSameElements) {
  const QString big = QStringLiteral("<message id='big'><body>%1</body></message>").arg(QString(20000, QLatin1Char('x')));
  const QString elements = kElements + big;
  const QString all = kOpen + elements;
  tst_QXmppStream stream;
  // Cutting by QChar also parts the two surrogates of the emoji in kElements, so the stream must
  // join them again. Pings are not checked here, because the spaces between elements now arrive as
  // reads of their own.
  for (const QChar c : all) stream.feed(QString(c));
  EXPECT_EQ(stream.stanzas, parsedWhole(elements));
  EXPECT_TRUE(stream.warnings.isEmpty());
}

TEST(StreamReading, FiveThousandStanzasIn4KReadsAllArriveInOrderAsSoonAsComplete) {
  constexpr int kCount = 5000;
  constexpr int kRead = 4096;
  QString all = kOpen;
  QList<int> ends;
  for (int i = 0; i < kCount; ++i) {
    all += chatMessage(i);
    // Measured from the start of the whole text, kOpen included, so it compares directly with the
    // read position below.
    ends << all.size();
  }
  tst_QXmppStream stream;
  int complete = 0;
  for (int at = 0; at < all.size(); at += kRead) {
    stream.feed(all.mid(at, kRead));
    while (complete < kCount && ends[complete] <= at + kRead) ++complete;
    // The last read may be shorter than kRead. Then at + kRead passes the end of the text, which
    // does no harm since no element ends beyond it.
    ASSERT_EQ(stream.stanzas.size(), complete) << "after the read at " << at;
  }
  ASSERT_EQ(stream.stanzas.size(), kCount);
  // Parses a sample of six, numbers 0, 997, 1994, 2991, 3988 and 4985. The count was checked
  // above, so an element out of place would show as a wrong id.
  for (int i = 0; i < kCount; i += 997) {
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(stream.stanzas[i], true));
    EXPECT_EQ(doc.documentElement().attribute(QStringLiteral("id")), QStringLiteral("flood-%1").arg(i));
    EXPECT_EQ(doc.documentElement().namespaceURI(), QStringLiteral("jabber:client")) << "stanzas keep the stream's namespace";
  }
}

TEST(StreamReading, WhitespaceBetweenElementsIsAPingAndWhitespaceInsideOneIsNot) {
  tst_QXmppStream stream;
  stream.feed(kOpen);
  stream.feed(QStringLiteral(" "));
  EXPECT_EQ(stream.pings, 1);
  stream.feed(QStringLiteral("\n\n"));
  // Two line breaks in one read make one ping: what counts is the read, not its characters.
  EXPECT_EQ(stream.pings, 2);
  stream.feed(QStringLiteral("<message id='a'><body>x"));
  // The same kind of read as the pings above, but with an element open it is content. The final
  // text "x  y" shows that both spaces were kept.
  stream.feed(QStringLiteral("  "));  // part of the body
  EXPECT_EQ(stream.pings, 2);
  stream.feed(QStringLiteral("y</body></message>"));
  stream.feed(QStringLiteral(" "));
  EXPECT_EQ(stream.pings, 3);
  ASSERT_EQ(stream.stanzas.size(), 1);
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(stream.stanzas[0]));
  EXPECT_EQ(doc.documentElement().firstChildElement(QStringLiteral("body")).text(), QStringLiteral("x  y"));
}

TEST(StreamReading, DocumentTypeDeclarationEndsTheStreamBeforeAnyElement) {
  tst_QXmppStream stream;
  // The declaration has to stand before the root element, so kOpen is cut at its stream tag and
  // the XML declaration, allowed only at the very start, is written once in front.
  stream.feed(QStringLiteral("<?xml version='1.0'?><!DOCTYPE stream:stream [<!ENTITY a 'aaaaaaaa'>]>") +
              kOpen.mid(kOpen.indexOf(QStringLiteral("<stream:stream"))) + QStringLiteral("<message id='1'><body>&a;</body></message>"));
  EXPECT_TRUE(stream.streams.isEmpty());
  EXPECT_TRUE(stream.stanzas.isEmpty());
  EXPECT_FALSE(stream.warnings.isEmpty());
}

TEST(StreamReading, RestartAskedByAnElementStartsTheNewStreamWithWhatFollowedIt) {
  tst_QXmppStream stream;
  // The restart happens inside the handler, while the rest of the same read is still waiting. That
  // rest must be read as a new document: it begins with an XML declaration, which would be an
  // error in the middle of the old one.
  stream.onStanza = [&](const QDomElement& e) {
    if (e.tagName() == QLatin1String("success")) stream.restart();
  };
  stream.feed(kOpen + QStringLiteral("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>") +
              QString(kOpen).replace(QStringLiteral("id='s1'"), QStringLiteral("id='s2'")) +
              QStringLiteral("<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>"));
  ASSERT_EQ(stream.streams.size(), 2);
  EXPECT_EQ(stream.streams[1].attribute(QStringLiteral("id")), QStringLiteral("s2"));
  // The first is the success element that asked for the restart, the second the features of the
  // new stream.
  ASSERT_EQ(stream.stanzas.size(), 2);
  EXPECT_TRUE(stream.stanzas[1].contains(QStringLiteral("urn:ietf:params:xml:ns:xmpp-bind")));
}

TEST(StreamReading, DataArrivingWhileAnElementIsHandledKeepsItsOrder) {
  // A handler that runs an event loop (a dialog, a wait) lets the next read in before it returns.
  tst_QXmppStream stream;
  stream.onStanza = [&](const QDomElement& e) {
    // Element 2 is already waiting when 3 is fed from within the handling of 1. Reading the new
    // data at once would give 1, 3, 2. The id check keeps the handler from feeding again for the
    // others.
    if (e.attribute(QStringLiteral("id")) == QLatin1String("1")) stream.feed(QStringLiteral("<message id='3'/>"));
  };
  stream.feed(kOpen + QStringLiteral("<message id='1'/><message id='2'/>"));
  ASSERT_EQ(stream.stanzas.size(), 3);
  EXPECT_TRUE(stream.stanzas[0].contains(QStringLiteral("\"1\"")));
  EXPECT_TRUE(stream.stanzas[1].contains(QStringLiteral("\"2\"")));
  EXPECT_TRUE(stream.stanzas[2].contains(QStringLiteral("\"3\"")));
}

// The same stream over a real socket: what the server side writes, and what it reads back.
class StreamSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The socket is a child of the stream, which deletes it, hence the plain pointer below. The
    // stream is given it before the connection starts, so nothing the socket signals can be
    // missed.
    socket = new QSslSocket(&stream);
    stream.useSocket(socket);
    socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(StackWait::until([&] { return server.hasPendingConnections(); }, 5000));
    remote.reset(server.nextPendingConnection());
    // The server can see the connection before the client side has noticed it, so both ends are
    // waited for.
    ASSERT_TRUE(StackWait::until([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 5000));
    write(kOpen.toUtf8());
    // Tests begin with the stream element already handled, so what they write next is read as
    // top-level elements.
    ASSERT_TRUE(StackWait::until([&] { return stream.streams.size() == 1; }, 5000));
  }
  void write(const QByteArray& bytes) {
    remote->write(bytes);
    remote->flush();
  }
  // Bytes the stream sent back, read as they come.
  QByteArray readBack(const QByteArray& until) {
    // What arrives is added to back and kept across calls. After a timeout the bytes so far are
    // returned all the same, so the caller must check the content itself.
    StackWait::until([&] { back += remote->readAll(); return back.contains(until); }, 5000);
    return back;
  }
  bool remoteClosed() {
    // Keeps reading while it waits, so the last bytes sent before the close are in back for the
    // caller.
    return StackWait::until([&] { back += remote->readAll(); return remote->state() == QAbstractSocket::UnconnectedState; }, 5000);
  }

  QTcpServer server;
  tst_QXmppStream stream;
  QSslSocket* socket = nullptr;
  // Declared after server, so it is destroyed first. A pending connection is a child of its
  // server, which would otherwise delete it before this pointer does.
  std::unique_ptr<QTcpSocket> remote;
  QByteArray back;
};

TEST_F(StreamSocketTest, CharacterSplitBetweenReadsStaysWhole) {
  // Three characters of three, four and two bytes, nine in all. The cuts run from one to eight
  // bytes into them. Those after three and seven fall between characters, and the other six split
  // one.
  const QByteArray stanza = QByteArray("<message id='u'><body>") + QByteArray("\xe4\xb8\xad\xf0\x9f\x98\x80\xc3\xa9") +
                            QByteArray("</body></message>");
  const int bodyStart = stanza.indexOf("<body>") + 6;
  for (int cut = bodyStart + 1; cut < bodyStart + 9; ++cut) {
    SCOPED_TRACE(cut);
    const int before = stream.stanzas.size();
    QSignalSpy read(socket, &QIODevice::readyRead);  // runs after the stream has read
    write(stanza.left(cut));
    // Without this wait both writes could arrive in a single read, and the split would never be
    // tested.
    ASSERT_TRUE(StackWait::until([&] { return read.count() > 0; }, 5000));
    write(stanza.mid(cut));
    ASSERT_TRUE(StackWait::until([&] { return stream.stanzas.size() == before + 1; }, 5000));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(stream.stanzas.last()));
    EXPECT_EQ(doc.documentElement().text(), QString::fromUtf8("\xe4\xb8\xad\xf0\x9f\x98\x80\xc3\xa9"));
  }
}

TEST_F(StreamSocketTest, AckRequestIsAnsweredWithTheCountAndNotHandedOn) {
  // Turned on before the first stanza is written, so the expected number covers all three.
  stream.enableAcks();
  write("<message id='1'/><message id='2'/><presence/>");
  ASSERT_TRUE(StackWait::until([&] { return stream.stanzas.size() == 3; }, 5000));
  write("<r xmlns='urn:xmpp:sm:3'/>");
  EXPECT_TRUE(readBack("h=\"3\"").contains("<a xmlns=\"urn:xmpp:sm:3\" h=\"3\"/>")) << back.constData();
  EXPECT_EQ(stream.stanzas.size(), 3);
  // The request itself is not a stanza: asking leaves the count at three.
  EXPECT_EQ(stream.incomingCount(), 3u);
}

TEST_F(StreamSocketTest, StreamEndIsAnsweredAndTheConnectionClosed) {
  write("<message id='1'/></stream:stream>");
  ASSERT_TRUE(remoteClosed());
  // The stream answers with its own end tag before the connection closes, and the message that
  // came in the same write as the end is still handed on.
  EXPECT_TRUE(back.contains("</stream:stream>"));
  EXPECT_EQ(stream.stanzas.size(), 1);
}

TEST_F(StreamSocketTest, XmlThatIsNotWellFormedEndsTheStream) {
  // The message closes while its body is still open, so neither it nor the message after it is
  // handed on.
  write("<message id='1'><body>x</message><message id='2'/>");
  ASSERT_TRUE(remoteClosed());
  EXPECT_TRUE(stream.stanzas.isEmpty());
}

// What a hostile peer or server can put into one element: limits that hold before any reader, DOM
// or element tree sees it. A too-deep or too-wide element is dropped as it streams and the stream
// goes on; only an element that never ends, or endless text, ends the stream.
namespace {

QString nested(int levels) {
  QString out;
  out.reserve(levels * 7 + 64);
  out += QStringLiteral("<message from='10002@im.test/peer' type='chat' id='deep'><body>x</body>");
  // The message is level 1, so the loop starts at 1 and nested(64) gives the message and 63
  // elements inside each other. The body is a sibling at level 2 and adds no depth.
  for (int i = 1; i < levels; ++i) out += QStringLiteral("<a>");
  for (int i = 1; i < levels; ++i) out += QStringLiteral("</a>");
  return out + QStringLiteral("</message>");
}

QString withAttributes(int count, bool closesItself = false) {
  QString out = QStringLiteral("<message from='10002@im.test/peer' type='chat' id='wide'>");
  QString tag = closesItself ? QStringLiteral("<message id='wide'") : QStringLiteral("<body");
  // Each attribute has a name of its own, since a repeated name is not well-formed. On the body
  // the number is exact, but a message that closes itself carries its id as well, one more than
  // count.
  for (int i = 0; i < count; ++i) tag += QStringLiteral(" a%1='%1'").arg(i);
  return closesItself ? tag + QStringLiteral("/>") : out + tag + QStringLiteral(">x</body></message>");
}

// Everything the stream hands on and warns about when `elements` arrive in reads of `read` characters.
struct Received {
  QStringList ids;
  QStringList warnings;
  unsigned int counted = 0;
};
Received receive(const QString& elements, int read) {
  tst_QXmppStream stream;
  // Counting is needed for skipped elements: they leave no trace in ids, only in the number of
  // stanzas received.
  stream.enableAcks();
  const QString all = kOpen + elements;
  for (int at = 0; at < all.size(); at += read) stream.feed(all.mid(at, read));
  Received out;
  for (const QString& s : stream.stanzas) {
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(s));
    out.ids << doc.documentElement().attribute(QStringLiteral("id"));
  }
  out.warnings = stream.warnings;
  out.counted = stream.incomingCount();
  return out;
}

// Neighbours for the element under test: the first shows that what came earlier is unharmed, the
// second that the stream found the right place to go on.
const QString kBefore = QStringLiteral("<message id='before'><body>1</body></message>");
const QString kAfter = QStringLiteral("<presence id='after'/>");

}  // namespace

TEST(StreamLimits, TooDeepOrTooWideElementIsSkippedAsItStreamsAndTheNextOneArrives) {
  struct Case {
    const char* name;
    QString element;
    bool handedOn;
  };
  // The limits are met from both sides, 64 allowed and 65 not. A million levels come to about
  // seven million characters, more than the bound on an unfinished element, yet the stream goes
  // on: what is being skipped is not held.
  const std::vector<Case> cases = {
      {"64 levels", nested(64), true},
      {"65 levels", nested(65), false},
      {"20,000 levels", nested(20000), false},
      {"1,000,000 levels", nested(1000000), false},
      {"64 attributes", withAttributes(64), true},
      {"65 attributes", withAttributes(65), false},
      {"150,000 attributes", withAttributes(150000), false},
      {"150,000 attributes of a stanza that closes itself", withAttributes(150000, true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Received got = receive(kBefore + c.element + kAfter, 64 * 1024);
    const QString id = c.element.contains(QStringLiteral("id='deep'")) ? QStringLiteral("deep") : QStringLiteral("wide");
    if (c.handedOn) {
      EXPECT_EQ(got.ids, QStringList({"before", id, "after"}));
      EXPECT_TRUE(got.warnings.isEmpty()) << got.warnings.join('\n').toStdString();
    } else {
      EXPECT_EQ(got.ids, QStringList({"before", "after"}));
      // One warning for the whole element, however many levels or attributes are over the limit.
      // It names the message even when its body is what was too wide.
      ASSERT_EQ(got.warnings.size(), 1);
      EXPECT_TRUE(got.warnings[0].contains(QStringLiteral("<message> element skipped"))) << got.warnings[0].toStdString();
    }
    // Dropped or not, it was a stanza the server delivered: stream management counts it.
    EXPECT_EQ(got.counted, 3u);
  }
}

TEST(StreamLimits, SkippedElementCutAtEveryOffsetIsStillSkipped) {
  // Markup the skipping must see through: quoted '>' and '/>', comments, CDATA, instructions.
  QString deep = QStringLiteral("<message id='deep' a='x>y' b=\"/>\"><!-- <a> --><![CDATA[<a>]]><?pi <a>?>");
  // With the message itself this makes 71 levels, over the limit of 64. The b elements close
  // themselves and must not count as open, or the end of the message would be missed.
  for (int i = 0; i < 70; ++i) deep += QStringLiteral("<a n='%1'>t&amp;<b/>").arg(i);
  for (int i = 0; i < 70; ++i) deep += QStringLiteral("</a >");
  deep += QStringLiteral("</message>");
  const QString elements = kBefore + deep + kAfter;
  // Guards the sample: a mistake in it would end the stream for another reason than the one
  // tested.
  ASSERT_EQ(parsedWhole(elements).size(), 3) << "the sample is well-formed";
  const QString all = kOpen + elements;
  // Starts at 1 and stops before the full length, so neither read is empty. Some cuts fall inside
  // quotes, comment marks or end tags, where the skipping has to remember its place from one read
  // to the next.
  for (int cut = 1; cut < all.size(); ++cut) {
    SCOPED_TRACE(cut);
    tst_QXmppStream stream;
    stream.feed(all.left(cut));
    stream.feed(all.mid(cut));
    ASSERT_EQ(stream.stanzas.size(), 2);
    EXPECT_TRUE(stream.stanzas[1].startsWith(QStringLiteral("<presence")));
    ASSERT_EQ(stream.warnings.size(), 1);
  }
}

TEST(StreamLimits, ElementThatNeverEndsEndsTheStreamOnceItHoldsFourMebibytes) {
  constexpr int kBound = 4 * 1024 * 1024;
  constexpr int kRead = 64 * 1024;
  struct Case {
    const char* name;
    QString start;
    QChar filler;
  };
  const std::vector<Case> cases = {
      {"endless body", QStringLiteral("<message id='e'><body>"), QLatin1Char('x')},
      {"endless attribute value", QStringLiteral("<message id='"), QLatin1Char('x')},
      {"endless nesting within the limit", QStringLiteral("<message>"), QLatin1Char(' ')},
      {"endless comment", QStringLiteral("<message><!--"), QLatin1Char('-')},
      {"endless text between elements", QString(), QLatin1Char('x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tst_QXmppStream stream;
    stream.feed(kOpen + kBefore + c.start);
    const QString chunk(kRead, c.filler);
    qint64 fed = 0;
    // The second condition stops a stream that never gives up: after 16 MiB the loop ends and the
    // check on the warnings fails.
    while (stream.warnings.isEmpty() && fed < 4 * kBound) {
      stream.feed(chunk);
      fed += kRead;
    }
    ASSERT_EQ(stream.warnings.size(), 1);
    EXPECT_TRUE(stream.warnings[0].contains(QStringLiteral("Received stream ended"))) << stream.warnings[0].toStdString();
    // One read of slack, since the bound can only be noticed on a read: at most 4,194,304 + 65,536
    // characters of filler.
    EXPECT_LE(fed, kBound + kRead) << "nothing beyond the bound was held";
    // Nothing after it is read.
    stream.feed(QStringLiteral("</body></message>") + kAfter);
    // Only kBefore, which was complete before the endless part began. The late end tags neither
    // finish the open element nor bring the stream back.
    EXPECT_EQ(stream.stanzas.size(), 1);
  }
  // An element just under the bound, such as a large roster, is handed on.
  QString roster = QStringLiteral("<iq id='roster' type='result'><query xmlns='jabber:iq:roster'>");
  while (roster.size() < kBound - 100) roster += QStringLiteral("<item jid='10002@im.test' subscription='both'/>");
  // An item is 47 characters, so the loop leaves at most kBound - 54, and these 13 end at kBound -
  // 41 or less: close to the bound without reaching it.
  roster += QStringLiteral("</query></iq>");
  const Received got = receive(roster + kAfter, kRead);
  EXPECT_EQ(got.ids, QStringList({"roster", "after"}));
  EXPECT_TRUE(got.warnings.isEmpty());
}

TEST(StreamLimits, BrokenXmlInsideAnElementEndsTheStreamAtOnce) {
  // Each would otherwise keep its element open, so that nothing after it would ever arrive.
  const QStringList broken = {
      QStringLiteral("<message id='1'><body>x</message><message id='2'/>"),
      QStringLiteral("<message id='1'><body>a < b</body></message><message id='2'/>"),
      QStringLiteral("<message id='1'><a></b></message><message id='2'/>"),
      QStringLiteral("<message id='1'><a/ ></message><message id='2'/>"),
  };
  for (const QString& elements : broken) {
    SCOPED_TRACE(elements.toStdString());
    tst_QXmppStream stream;
    stream.feed(kOpen + elements);
    EXPECT_TRUE(stream.stanzas.isEmpty());
    // Checked before the next feed, so the error has to be noticed with the data at hand and not
    // when more arrives.
    ASSERT_EQ(stream.warnings.size(), 1);
    stream.feed(kAfter);
    EXPECT_TRUE(stream.stanzas.isEmpty());
  }
}

TEST_F(StreamSocketTest, SkippedStanzasAreCountedInTheAcknowledgementAndTheStreamStaysUp) {
  stream.enableAcks();
  write((kBefore + nested(20000) + withAttributes(150000) + kAfter).toUtf8());
  // Bytes arrive in order, so once the last stanza is here both oversized ones have been dealt
  // with.
  ASSERT_TRUE(StackWait::until([&] { return stream.stanzas.size() == 2; }, 10000));
  write("<r xmlns='urn:xmpp:sm:3'/>");
  // Four were delivered and two handed on. An answer of 2 would tell the server that stanzas it
  // did deliver were lost.
  EXPECT_TRUE(readBack("h=\"4\"").contains("<a xmlns=\"urn:xmpp:sm:3\" h=\"4\"/>")) << back.constData();
  EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(stream.warnings.size(), 2);
}

TEST_F(StreamSocketTest, StanzaThatNeverEndsClosesTheConnection) {
  write("<message id='endless'><body>");
  const QByteArray chunk(256 * 1024, 'x');
  int written = 0;
  // 16 MiB is four times the bound: the stream must have given up long before.
  while (remote->state() == QAbstractSocket::ConnectedState && written < 64) {
    write(chunk);
    ++written;
    // Lets each chunk leave before the next is written, so the loop sees the close soon after it
    // happens instead of piling up data in the socket.
    StackWait::until([&] { return remote->bytesToWrite() == 0 || remote->state() != QAbstractSocket::ConnectedState; }, 5000);
  }
  ASSERT_TRUE(remoteClosed());
  // Reaching 64 would mean all 16 MiB were accepted and the loop stopped by its own limit.
  EXPECT_LT(written, 64);
  EXPECT_TRUE(stream.stanzas.isEmpty());
  EXPECT_TRUE(stream.warnings.join('\n').contains(QStringLiteral("unfinished element"))) << stream.warnings.join('\n').toStdString();
}
