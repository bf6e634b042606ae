/*
 * Builds XMPP addresses from stringprep-prepared parts. Each part goes through prepare(), and
 * bare() joins local part and domain for both users and rooms. One part that fails makes the whole
 * address null, so callers test isNull() before use.
 */
#include "VQXmppAddress.h"

#include <stringprep.h>

#include <cstdlib>

namespace {
QString prepare(const QString& text, const char* profile) {
  if (text.isEmpty()) return {};
  char* out = nullptr;
  const QByteArray in = text.toUtf8();
  // STRINGPREP_NO_UNASSIGNED also refuses code points the profile's Unicode table leaves
  // unassigned.
  if (stringprep_profile(in.constData(), &out, profile, STRINGPREP_NO_UNASSIGNED) != STRINGPREP_OK) {
    std::free(out);
    return {};
  }
  QString result = QString::fromUtf8(out);
  std::free(out);
  // A text of only a soft hyphen is mapped to nothing; returning null here lets bare() rely on
  // isNull() alone.
  if (result.isEmpty()) return {};
  return result;
}

QString bare(const QString& node, const QString& domain) {
  const QString n = VQXmppAddress::nodeprep(node);
  const QString d = VQXmppAddress::nameprep(domain);
  if (n.isNull() || d.isNull()) return {};
  return QStringLiteral("%1@%2").arg(n, d);
}
}  // namespace

QString VQXmppAddress::nodeprep(const QString& text) { return prepare(text, "Nodeprep"); }
QString VQXmppAddress::nameprep(const QString& text) { return prepare(text, "Nameprep"); }
QString VQXmppAddress::resourceprep(const QString& text) { return prepare(text, "Resourceprep"); }

QString VQXmppAddress::user(const QString& userId, const QString& domain) { return bare(userId, domain); }

QString VQXmppAddress::ownFull(const QString& userId, const QString& domain) {
  const QString b = bare(userId, domain);
  const QString r = resourceprep(kResource);
  if (b.isNull() || r.isNull()) return {};
  return b + QLatin1Char('/') + r;
}

QString VQXmppAddress::room(const QString& roomJid, const QString& domain) {
  // Without this check an empty domain would become "muc.", which is not empty and would pass as a
  // host.
  if (domain.isEmpty()) return {};
  return bare(roomJid, QStringLiteral("muc.") + domain);
}

QString VQXmppAddress::userId(const QString& address) {
  const int at = address.indexOf(QLatin1Char('@'));
  return at < 0 ? address : address.left(at);
}
