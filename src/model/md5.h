#pragma once
// The MD5 digest of a text as 32 lower-case hexadecimal digits: the sign-in digests, the XMPP
// password and the per-message key of incoming enciphered content.

#include <QString>

// Digest of the text's UTF-8 bytes up to (not including) the first NUL character.
QString md5(const QString& text);
