#pragma once
// Every stanza a QXmppClient writes, parsed, in order: what the code under test sent, as the
// server received it. Uses the client's logger at the "sent" level, in the test only.

#include <QDomElement>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

#include <QXmppClient.h>

class QXmppLogger;

class SentStanzas : public QObject {
 public:
  explicit SentStanzas(QXmppClient& client);
  ~SentStanzas() override;

  // Stanzas with that tag (presence, iq, message) for which match is true.
  QList<QDomElement> find(const QString& tag, const std::function<bool(const QDomElement&)>& match = {}) const;
  int count(const QString& tag) const { return find(tag).size(); }
  void clear() { stanzas_.clear(); }

  // The first child element with that tag and namespace ("" matches any).
  static QDomElement child(const QDomElement& parent, const QString& tag, const QString& ns = {});
  static QString xml(const QDomElement& element);

  // Called for every stanza at the moment it is written, before the server has it.
  std::function<void(const QDomElement&)> onSent;

 private:
  QPointer<QXmppClient> client_;
  QXmppLogger* logger_;
  QList<QDomElement> stanzas_;
};
