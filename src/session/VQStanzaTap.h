#pragma once
// Lets the room objects see the raw presence and IQ stanzas of the stream before QXmpp parses them.
// QXmpp's presence class drops the parts of a room presence we need (the <destroy/> of a destroyed
// room), and a presence reaches the tap before QXmpp's room reacts to it, which keeps "created"
// ahead of "joined". The tap never consumes a stanza.
//
// One tap per stream: forStream() finds the installed one or installs it first in line.

#include <QXmppClientExtension.h>

class QDomElement;
class QXmppClient;

class VQStanzaTap : public QXmppClientExtension {
  Q_OBJECT
 public:
  static VQStanzaTap* forStream(QXmppClient* stream);

  bool handleStanza(const QDomElement& stanza) override;

 signals:
  void presenceReceived(const QDomElement& presence);
  void iqReceived(const QDomElement& iq);
};
