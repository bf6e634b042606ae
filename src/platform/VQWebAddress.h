#pragma once
// Web addresses as the server at the other end will read them, and the forms of the ids that may
// be put into one.
//
// An address from a peer is compared with a configured base only after its path has been
// normalised: "." and ".." segments (percent-encoded ones too) are removed, so that
// "<base>files/../api/" counts as the "/api/" it reaches. Encoded slashes and backslashes, which
// servers read in different ways, make the address unusable instead of being guessed at.

#include <QString>
#include <QUrl>

namespace VQWebAddress {
// The absolute http or https address with a host and without user info, its path normalised;
// invalid for anything else.
QUrl normalized(const QUrl& url);
// The trimmed text read strictly as an address, then normalised.
QUrl normalized(const QString& text);
// The normalised url when it lies under base: the same scheme, host and port (the scheme's own
// when none is given) and a path inside base's path, which counts as a folder even without its
// final "/". Invalid otherwise, and when base itself is not a usable address.
QUrl under(const QUrl& url, const QString& base);

// A user id as the service gives it: 1 to 20 decimal digits.
bool isUserId(const QString& id);
// A room's XMPP name: 32 lower-case hexadecimal digits.
bool isRoomName(const QString& name);
}  // namespace VQWebAddress
