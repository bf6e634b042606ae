#include "md5.h"

#include <QByteArray>

#include <openssl/evp.h>

QString md5(const QString& text) {
  QByteArray bytes = text.toUtf8();
  const int nul = bytes.indexOf('\0');
  if (nul >= 0) bytes.truncate(nul);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, EVP_md5(), nullptr) != 1)
    return QString();
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex());
}
