#pragma once
// The address forms of the session. Every part is prepared with the stringprep profile XMPP names
// for it (nodeprep for the local part, nameprep for the domain, resourceprep for the resource),
// so that the address we send to is the one the server compares with. A part that cannot be
// prepared gives a null address: nothing is ever sent to a guessed form of it.

#include <QString>

class VQXmppAddress {
 public:
  // The fixed resource of the client's own full address.
  static inline const QString kResource = QStringLiteral("tarnel");

  // userId@domain
  static QString user(const QString& userId, const QString& domain);
  // userId@domain/tarnel
  static QString ownFull(const QString& userId, const QString& domain);
  // roomJid@muc.domain, roomJid being the room's 32-hex XMPP name
  static QString room(const QString& roomJid, const QString& domain);

  // The text before the first "@", or the whole text when it has none.
  static QString userId(const QString& address);

  // The stringprep profiles; null when the text is prohibited by the profile (or empty).
  static QString nodeprep(const QString& text);
  static QString nameprep(const QString& text);
  static QString resourceprep(const QString& text);
};
