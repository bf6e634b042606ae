/*
 * Passes presence and IQ stanzas on as signals, ahead of the extensions behind it.
 */
#include "VQStanzaTap.h"

#include <QDomElement>
#include <QXmppClient.h>

VQStanzaTap* VQStanzaTap::forStream(QXmppClient* stream) {
  if (!stream) return nullptr;
  if (auto* tap = stream->findExtension<VQStanzaTap>()) return tap;
  auto* tap = new VQStanzaTap;
  stream->insertExtension(0, tap);  // the stream owns it from here
  return tap;
}

bool VQStanzaTap::handleStanza(const QDomElement& stanza) {
  const QString tag = stanza.tagName();
  if (tag == QLatin1String("presence"))
    emit presenceReceived(stanza);
  else if (tag == QLatin1String("iq"))
    emit iqReceived(stanza);
  // False tells QXmpp that the stanza is still unhandled, so the later extensions get it too.
  return false;
}
