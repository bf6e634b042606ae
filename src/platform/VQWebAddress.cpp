/*
 * Reduces web addresses to one comparable form and tests whether one lies below a base. under()
 * normalises both sides first, then compares scheme, host, port and path, and returns the
 * normalised address, which is the one to use since it is the one checked. An invalid QUrl is the
 * answer to every refusal. The two id checks are independent of this and match whole strings.
 */
#include "VQWebAddress.h"

#include <QRegularExpression>
#include <QStringList>

#include "VQUrlOpener.h"

namespace {
// Removes dot segments as a server resolves them; ".." never climbs above the root. A path that
// ends in a dot segment keeps its final "/".
QString withoutDotSegments(const QString& path) {
  const QStringList in = path.split(QLatin1Char('/'));
  // The first, empty entry stands for the text before the leading "/" and is never removed.
  // "/files/../api/" adds "files", drops it at "..", then adds "api" and an empty last segment,
  // which joins to "/api/".
  QStringList out{QString()};
  for (int i = 1; i < in.size(); ++i) {
    const QString& segment = in[i];
    const bool last = i == in.size() - 1;
    if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
      if (segment.size() == 2 && out.size() > 1) out.removeLast();
      // The empty entry becomes the final "/": "/a/b/.." gives "/a/".
      if (last) out << QString();
      continue;
    }
    out << segment;
  }
  return out.size() == 1 ? QStringLiteral("/") : out.join(QLatin1Char('/'));
}

// Makes an address without a port equal to one that spells out the default, such as 443 for https.
int effectivePort(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }
}  // namespace

QUrl VQWebAddress::normalized(const QUrl& url) {
  if (!url.isValid() || !VQUrlOpener::isWebUrl(url) || url.host().isEmpty() || !url.userInfo().isEmpty())
    return QUrl();
  // The encoded form keeps "%2f" visible; decoded, it would look like a real separator.
  QString path = url.path(QUrl::FullyEncoded);
  // Must come before the dot segments are removed, so that "%2E%2e" is seen as "..".
  path.replace(QLatin1String("%2e"), QLatin1String("."), Qt::CaseInsensitive);
  if (path.contains(QLatin1String("%2f"), Qt::CaseInsensitive) || path.contains(QLatin1String("%5c"), Qt::CaseInsensitive) ||
      path.contains(QLatin1Char('\\')))
    return QUrl();
  if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
  // Starts from a copy, so port, query and fragment are kept.
  QUrl out(url);
  out.setScheme(url.scheme().toLower());
  out.setPath(withoutDotSegments(path), QUrl::StrictMode);
  return out.isValid() ? out : QUrl();
}

QUrl VQWebAddress::normalized(const QString& text) { return normalized(QUrl(text.trimmed(), QUrl::StrictMode)); }

QUrl VQWebAddress::under(const QUrl& url, const QString& base) {
  const QUrl root = normalized(base);
  const QUrl address = normalized(url);
  if (!root.isValid() || !address.isValid()) return QUrl();
  if (address.scheme() != root.scheme() || address.host() != root.host() || effectivePort(address) != effectivePort(root))
    return QUrl();
  QString folder = root.path(QUrl::FullyEncoded);
  // With base path "/app" the folder is "/app/": "/app/x" lies under it, while "/application" and
  // "/app" itself do not.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return address.path(QUrl::FullyEncoded).startsWith(folder) ? address : QUrl();
}

bool VQWebAddress::isUserId(const QString& id) {
  // \A and \z tie the match to the whole text; "$" would also accept a trailing line break.
  static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,20}\\z"));
  return digits.match(id).hasMatch();
}

bool VQWebAddress::isRoomName(const QString& name) {
  // Upper-case digits don't match, so a name has one accepted spelling.
  static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{32}\\z"));
  return hex.match(name).hasMatch();
}
