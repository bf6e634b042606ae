/*
 * Taps a client's log to collect what it writes. The constructor installs a logger whose signal
 * brings each sent text to a lambda, which parses it, appends the root element and then calls
 * onSent. The lookups afterwards read that list or the elements taken from it.
 */
#include "SentStanzas.h"

#include <QDomDocument>
#include <QTextStream>
#include <QXmppClient.h>
#include <QXmppLogger.h>

SentStanzas::SentStanzas(QXmppClient& client) : client_(&client), logger_(new QXmppLogger(this)) {
  logger_->setLoggingType(QXmppLogger::SignalLogging);
  logger_->setMessageTypes(QXmppLogger::SentMessage);
  connect(logger_, &QXmppLogger::message, this, [this](QXmppLogger::MessageType type, const QString& text) {
    if (type != QXmppLogger::SentMessage) return;
    // Stream headers and whitespace pings are not stanzas and do not parse on their own.
    QDomDocument doc;
    if (!doc.setContent(text, true)) return;
    stanzas_ << doc.documentElement();
    if (onSent) onSent(doc.documentElement());
  });
  client.setLogger(logger_);
}

SentStanzas::~SentStanzas() {
  // The client may already be gone, which the QPointer shows as null, or may have been given
  // another logger, which must stay. Ours is a child of this object and dies with it.
  if (client_ && client_->logger() == logger_) client_->setLogger(nullptr);
}

QList<QDomElement> SentStanzas::find(const QString& tag, const std::function<bool(const QDomElement&)>& match) const {
  QList<QDomElement> out;
  for (const QDomElement& e : stanzas_)
    if (e.tagName() == tag && (!match || match(e))) out << e;
  return out;
}

QDomElement SentStanzas::child(const QDomElement& parent, const QString& tag, const QString& ns) {
  for (QDomElement c = parent.firstChildElement(tag); !c.isNull(); c = c.nextSiblingElement(tag))
    if (ns.isEmpty() || c.namespaceURI() == ns) return c;
  return {};
}

QString SentStanzas::xml(const QDomElement& element) {
  QString text;
  QTextStream stream(&text);
  element.save(stream, 0);
  return text;
}
