#include "md5.h"

#include <QByteArray>
#include <QCryptographicHash>

// Qt's own MD5, so that launching (which digests the password) does not load OpenSSL.
QString md5(const QString& text) {
  QByteArray bytes = text.toUtf8();
  const int nul = bytes.indexOf('\0');
  if (nul >= 0) bytes.truncate(nul);
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
