/*
 * Wraps a QXmppClient so that a test can act as a second user and wait for what it needs in plain
 * sequential code. Incoming traffic is recorded in three lists: parsed messages, parsed presences,
 * and every stanza as XML text. The waiting methods send a request if they have one, then let
 * StackWait run the event loop while they search those lists. Lookups of messages and iq answers
 * start at the oldest entry, so something that arrived before the wait began is still found. Most
 * sending needs a session, which signIn() sets up.
 */
#include "XmppPeer.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSslSocket>
#include <QTextStream>
#include <QXmppConfiguration.h>
#include <QXmppOutgoingClient.h>
#include <QXmppRosterManager.h>
#include <QXmppUtils.h>
#include "StackWait.h"

#include "ProsodyFixture.h"

namespace {
// Upper limit for an orderly close; a peer whose traffic is held back would otherwise wait for the
// server without end.
constexpr int kCloseTimeoutMs = 1000;

// QDom writes attributes in double quotes whatever quotes the server used; the text searches for
// id="..." and type="result" depend on that.
QString xmlOf(const QDomElement& element) {
  QString text;
  QTextStream stream(&text);
  element.save(stream, 0);
  return text;
}

QString escaped(const QString& text) { return text.toHtmlEscaped(); }
}  // namespace

// The resource and the answering of receipts keep their defaults. The address is where to connect,
// while peerName is what the certificate must name; the two are independent, so a test can change
// address and port to go through a proxy.
XmppPeer::Options XmppPeer::optionsFor(const ProsodyFixture& server, const QString& user, const QString& password) {
  Options options;
  options.user = user;
  options.domain = server.domain();
  options.password = password;
  options.address = server.address();
  options.port = server.port();
  options.peerName = server.host();
  options.caCertificates = server.caCertificates();
  return options;
}

XmppPeer::XmppPeer(const ProsodyFixture& server, const QString& user, const QString& password, QObject* parent)
    : XmppPeer(optionsFor(server, user, password), parent) {}

XmppPeer::XmppPeer(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  connect(&client_, &QXmppClient::messageReceived, this, &XmppPeer::onMessage);
  connect(&client_, &QXmppClient::presenceReceived, this,
          [this](const QXmppPresence& presence) { presences_ << presence; });
  connect(&client_, &QXmppClient::sslErrors, this, [this](const QList<QSslError>& errors) { sslErrors_ << errors; });
  connect(&client_, &QXmppClient::error, this, [this](QXmppClient::Error error) {
    // signIn() watches this flag, so a refused attempt ends its wait at once instead of using up
    // the timeout.
    failed_ = true;
    error_ = QStringLiteral("QXmpp error %1: %2").arg(int(error)).arg(client_.socketErrorString());
  });
  connect(&client_, &QXmppClient::disconnected, this, [this] { ++disconnects_; });
  // The stream is a child object of the client, and its elementReceived signal delivers the raw
  // XML that stanzas_ is filled from.
  if (auto* stream = client_.findChild<QXmppOutgoingClient*>()) {
    connect(stream, &QXmppOutgoingClient::elementReceived, this, &XmppPeer::onElement);
  }
}

XmppPeer::~XmppPeer() {
  // The orderly close runs the event loop, so slots can still be called while this destructor
  // waits.
  if (client_.state() != QXmppClient::DisconnectedState) disconnectFromServer();
}

QString XmppPeer::bareJid() const { return options_.user + QLatin1Char('@') + options_.domain; }
QString XmppPeer::fullJid() const { return bareJid() + QLatin1Char('/') + options_.resource; }

void XmppPeer::connectToServer() {
  // Cleared so that a second attempt is not judged by the failure of the first. The received lists
  // and the count of disconnections are kept.
  failed_ = false;
  error_.clear();
  sslErrors_.clear();
  QXmppConfiguration config;
  config.setHost(options_.address);
  config.setPort(options_.port);
  config.setDomain(options_.domain);
  config.setUser(options_.user);
  config.setPassword(options_.password);
  config.setResource(options_.resource);
  config.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
  config.setIgnoreSslErrors(false);
  config.setCaCertificates(options_.caCertificates);
  // Without automatic reconnection a cut connection stays cut, so waitForDisconnected() sees a
  // lasting state.
  config.setAutoReconnectionEnabled(false);
  // Zero turns off QXmpp's own pings, so the peer adds no keep-alive traffic to what a test
  // observes.
  config.setKeepAliveInterval(0);
  client_.connectToServer(config);
  // QXmpp sets the domain as the name to verify when it opens the socket; what counts for the
  // service's client is the host name, so replace it before the stream is secured.
  if (auto* stream = client_.findChild<QXmppOutgoingClient*>()) {
    stream->socket()->setPeerVerifyName(options_.peerName.isEmpty() ? options_.domain : options_.peerName);
  }
}

bool XmppPeer::signIn(int timeoutMs) {
  connectToServer();
  // Ends on either outcome; settled is false only when neither a session nor an error came in
  // time.
  const bool settled = StackWait::until([this] { return client_.isConnected() || failed_; }, timeoutMs);
  if (client_.isConnected()) return true;
  // Replaces the text only on a timeout, since a reported error has already filled error_.
  if (!settled) error_ = QStringLiteral("no session after %1 ms").arg(timeoutMs);
  // Certificate problems arrive through a separate signal, so they are appended to whichever text
  // is there.
  if (!sslErrors_.isEmpty()) error_ += QStringLiteral(" (TLS: ") + sslErrors_.first().errorString() + ')';
  // Stops an attempt that may still be under way, so that it cannot succeed after the caller was
  // told it failed.
  client_.disconnectFromServer();
  return false;
}

void XmppPeer::disconnectFromServer() {
  auto* stream = client_.findChild<QXmppOutgoingClient*>();
  if (stream && client_.isConnected()) {
    // Close the stream and let the server close the connection: then it has let go of the
    // session even when it is stopped right afterwards (else its shutdown waits for it).
    send(QXmppPresence(QXmppPresence::Unavailable));
    stream->sendData("</stream:stream>");
    StackWait::until([stream] { return stream->socket()->state() == QAbstractSocket::UnconnectedState; },
                     kCloseTimeoutMs);
  }
  // Runs in every case: it ends an attempt that has no session yet, and one whose orderly close
  // ran out of time.
  client_.disconnectFromServer();
}

bool XmppPeer::waitForDisconnected(int timeoutMs) {
  return StackWait::until([this] { return client_.state() == QXmppClient::DisconnectedState; }, timeoutMs);
}

bool XmppPeer::isConnected() const { return client_.isConnected(); }

bool XmppPeer::sendRaw(const QString& xml) {
  auto* stream = client_.findChild<QXmppOutgoingClient*>();
  // False without a session, so callers can tell that nothing was sent. The text goes out as
  // given, so the caller must supply well-formed XML with its values escaped.
  return stream && client_.isConnected() && stream->sendData(xml.toUtf8());
}

bool XmppPeer::send(const QXmppStanza& stanza) { return client_.sendPacket(stanza); }

QString XmppPeer::sendChat(const QString& toJid, const QString& body, bool requestReceipt, QString id) {
  return sendMessage(QXmppMessage::Chat, toJid, body, requestReceipt, std::move(id));
}

QString XmppPeer::sendGroupchat(const QString& roomJid, const QString& body, bool requestReceipt, QString id) {
  return sendMessage(QXmppMessage::GroupChat, roomJid, body, requestReceipt, std::move(id));
}

QString XmppPeer::sendMessage(QXmppMessage::Type type, const QString& to, const QString& body, bool requestReceipt,
                              QString id) {
  // The sender is left empty because the server fills it in for the session.
  QXmppMessage message(QString(), to, body);
  message.setType(type);
  if (id.isEmpty()) id = QXmppUtils::generateStanzaHash();
  message.setId(id);
  message.setReceiptRequested(requestReceipt);
  // An empty id tells the caller that the message could not be sent.
  return send(message) ? id : QString();
}

bool XmppPeer::joinRoom(const QString& roomJid, const QString& nick, int historyStanzas, int timeoutMs) {
  const QString occupant = roomJid + QLatin1Char('/') + nick;
  // Zero asks for no past messages, 20 for at most twenty, and a negative number leaves the
  // element out.
  const QString history =
      historyStanzas < 0 ? QString() : QStringLiteral("<history maxstanzas='%1'/>").arg(historyStanzas);
  // Only presences that arrive after this point count, so one left from an earlier join of the
  // same room cannot pass for the answer. The list must not be cleared while the wait runs.
  const int seen = presences_.size();
  // The two-argument form of arg() fills both places in one pass, so a percent sign in the nick is
  // not taken for a placeholder. The history is markup and goes in unescaped.
  if (!sendRaw(QStringLiteral("<presence to='%1'><x xmlns='http://jabber.org/protocol/muc'>%2</x></presence>")
                   .arg(escaped(occupant), history))) {
    error_ = QStringLiteral("not connected");
    return false;
  }
  std::optional<QXmppPresence> own;
  const bool answered = StackWait::until(
      [&] {
        for (int i = seen; i < presences_.size(); ++i) {
          // The room sends each occupant's presence from room/nick, so those of other occupants do
          // not match.
          if (presences_.at(i).from() == occupant) {
            own = presences_.at(i);
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  // A refusal, such as a nick already taken, comes as an error presence from the same address and
  // ends the wait early. own is set whenever answered is true, which makes reading it here valid.
  if (!answered || own->type() == QXmppPresence::Error) {
    error_ = QStringLiteral("no join presence from ") + occupant;
    return false;
  }
  // Status 201 means that this join created the room; an existing room needs nothing more.
  if (!own->mucStatusCodes().contains(201)) return true;
  // A new room stays locked until its owner configures it; an empty submitted form keeps the
  // component's defaults.
  const QString iqId = QXmppUtils::generateStanzaHash();
  sendRaw(QStringLiteral("<iq type='set' id='%1' to='%2'><query xmlns='http://jabber.org/protocol/muc#owner'>"
                         "<x xmlns='jabber:x:data' type='submit'/></query></iq>")
              .arg(iqId, escaped(roomJid)));
  if (!waitForIqResult(iqId, timeoutMs)) {
    error_ = QStringLiteral("the new room ") + roomJid + QStringLiteral(" refused its configuration");
    return false;
  }
  return true;
}

bool XmppPeer::befriend(XmppPeer& other, int timeoutMs) {
  auto* mine = client_.findExtension<QXmppRosterManager>();
  auto* theirs = other.client_.findExtension<QXmppRosterManager>();
  if (!mine || !theirs || !isConnected() || !other.isConnected()) {
    error_ = QStringLiteral("both peers must be signed in");
    return false;
  }
  // An entry not in the roster yet has another subscription type, so it simply counts as not
  // settled.
  const auto both = [](QXmppRosterManager* roster, const QString& jid) {
    return roster->getRosterEntry(jid).subscriptionType() == QXmppRosterIq::Item::Both;
  };
  // Each asks, and each answers the other's request at once: the server then settles "both".
  for (auto [from, to] : {std::pair{this, &other}, std::pair{&other, this}}) {
    from->sendRaw(QStringLiteral("<presence to='%1' type='subscribe'/>").arg(escaped(to->bareJid())));
    to->sendRaw(QStringLiteral("<presence to='%1' type='subscribed'/>").arg(escaped(from->bareJid())));
  }
  // Both rosters are checked because each user learns of the change over a connection of its own.
  // A failure is noted only in this peer's error_.
  if (!StackWait::until([&] { return both(mine, other.bareJid()) && both(theirs, bareJid()); }, timeoutMs)) {
    error_ = QStringLiteral("no mutual subscription with ") + other.bareJid();
    return false;
  }
  return true;
}

QStringList XmppPeer::discoFeatures(const QString& jid, int timeoutMs) {
  const QString id = QXmppUtils::generateStanzaUuid();
  QStringList features;
  // An unsent request, an error answer and a timeout all give the empty list.
  if (!sendRaw(QStringLiteral("<iq type='get' id='%1' to='%2'><query xmlns='http://jabber.org/protocol/disco#info'/></iq>")
                   .arg(escaped(id), escaped(jid))) ||
      !waitForIqResult(id, timeoutMs))
    return features;
  const QString marker = QStringLiteral("id=\"%1\"").arg(id);
  // waitForIqResult() tells only that a result came, so the stanza is looked up again by its id to
  // be parsed.
  for (const QString& stanza : stanzas_) {
    if (!stanza.startsWith(QStringLiteral("<iq")) || !stanza.contains(marker)) continue;
    QDomDocument doc;
    if (!doc.setContent(stanza)) break;
    const QDomNodeList list = doc.elementsByTagName(QStringLiteral("feature"));
    for (int i = 0; i < list.size(); ++i) features << list.at(i).toElement().attribute(QStringLiteral("var"));
    break;
  }
  return features;
}

bool XmppPeer::waitForIqResult(const QString& id, int timeoutMs) {
  // The id is freshly generated for each request, so older answers in the list do not match.
  const QString marker = QStringLiteral("id=\"%1\"").arg(id);
  bool result = false;
  const bool answered = StackWait::until(
      [&] {
        for (const QString& stanza : stanzas_) {
          if (stanza.startsWith(QStringLiteral("<iq")) && stanza.contains(marker)) {
            // An iq of type error also ends the wait, but leaves result false; no timeout has to
            // pass for a refusal.
            result = stanza.contains(QStringLiteral("type=\"result\""));
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return answered && result;
}

void XmppPeer::onElement(const QDomElement& element, bool& handled) {
  // handled keeps its value, so QXmpp goes on to process the element and its message and presence
  // signals still fire.
  Q_UNUSED(handled);
  const QString name = element.tagName();
  if (name == QLatin1String("message") || name == QLatin1String("presence") || name == QLatin1String("iq")) {
    stanzas_ << xmlOf(element);
  }
}

void XmppPeer::onMessage(const QXmppMessage& message) {
  // Stored before the signal is emitted, so a slot of messageReceived already finds the message in
  // messages().
  messages_ << message;
  // Without an id there is nothing to refer to, and in a room every occupant would answer. The
  // receipt asks for no receipt itself, so two peers do not answer each other endlessly.
  if (options_.answerReceipts && message.isReceiptRequested() && !message.id().isEmpty() &&
      message.type() != QXmppMessage::GroupChat) {
    QXmppMessage receipt;
    receipt.setTo(message.from());
    receipt.setReceiptId(message.id());
    send(receipt);
  }
  emit messageReceived(message);
}

// Needed between two waits for similar messages, as the second would otherwise return the first
// one again.
void XmppPeer::clearReceived() {
  messages_.clear();
  presences_.clear();
  stanzas_.clear();
}

std::optional<QXmppMessage> XmppPeer::firstMessage(const std::function<bool(const QXmppMessage&)>& match) const {
  for (const QXmppMessage& message : messages_) {
    if (match(message)) return message;
  }
  return std::nullopt;
}

std::optional<QXmppMessage> XmppPeer::waitForMessage(const std::function<bool(const QXmppMessage&)>& match,
                                                     int timeoutMs) {
  std::optional<QXmppMessage> found;
  // The assignment inside the condition keeps the match, so the list is not searched again after
  // the wait.
  return StackWait::until([&] { return (found = firstMessage(match)).has_value(); }, timeoutMs) ? found : std::nullopt;
}

std::optional<QXmppMessage> XmppPeer::waitForReceipt(const QString& messageId, int timeoutMs) {
  return waitForMessage([&](const QXmppMessage& m) { return m.receiptId() == messageId; }, timeoutMs);
}
