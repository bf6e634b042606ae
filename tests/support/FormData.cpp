/*
 * Turns the body of a form request into fields, as urlencoded pairs or multipart parts. For
 * multipart, the caller takes the boundary from the Content-Type value with boundaryOf() and hands
 * it to parseMultipart(), which reads the part headers through the same parameter() lookup. No
 * state is kept between calls.
 */
#include "FormData.h"

#include <QUrl>

namespace {
QString decodeComponent(QByteArray text) {
  // Done before the percent decoding so that an encoded plus survives: "a+b%2Bc" becomes "a b+c".
  text.replace('+', ' ');
  return QUrl::fromPercentEncoding(text);
}

// The value of `key="..."` or `key=...` in a header such as Content-Disposition.
QByteArray parameter(const QByteArray& header, const QByteArray& key) {
  for (QByteArray item : header.split(';')) {
    item = item.trimmed();
    const int eq = item.indexOf('=');
    // Only the header's side is lowered, so `key` must come in lower case. Pieces without '=',
    // such as "form-data", are passed over.
    if (eq < 0 || item.left(eq).trimmed().toLower() != key) continue;
    QByteArray value = item.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
    return value;
  }
  return {};
}
}  // namespace

namespace FormData {
QList<QPair<QString, QString>> parseUrlEncoded(const QByteArray& body) {
  QList<QPair<QString, QString>> fields;
  for (const QByteArray& item : body.split('&')) {
    if (item.isEmpty()) continue;
    // Only the first '=' separates: "a=b=c" gives "a" and "b=c", while a bare "a" gets an empty
    // value.
    const int eq = item.indexOf('=');
    fields.append(eq < 0 ? qMakePair(decodeComponent(item), QString())
                         : qMakePair(decodeComponent(item.left(eq)), decodeComponent(item.mid(eq + 1))));
  }
  return fields;
}

QByteArray boundaryOf(const QByteArray& contentType) { return parameter(contentType, "boundary"); }

// Parts read before a fault stay in `parts` even though the result is false.
bool parseMultipart(const QByteArray& body, const QByteArray& boundary, QList<FormPart>* parts) {
  if (boundary.isEmpty()) return false;
  const QByteArray delimiter = "--" + boundary;
  int pos = body.indexOf(delimiter);
  if (pos < 0) return false;
  for (;;) {
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") return true;  // the closing delimiter
    if (body.mid(pos, 2) != "\r\n") return false;
    pos += 2;
    const int headEnd = body.indexOf("\r\n\r\n", pos);
    if (headEnd < 0) return false;
    FormPart part;
    for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
      const int colon = line.indexOf(':');
      if (colon <= 0) continue;
      const QByteArray name = line.left(colon).trimmed().toLower();
      const QByteArray value = line.mid(colon + 1).trimmed();
      if (name == "content-disposition") {
        part.name = QString::fromUtf8(parameter(value, "name"));
        part.fileName = QString::fromUtf8(parameter(value, "filename"));
      } else if (name == "content-type") {
        part.contentType = QString::fromUtf8(value);
      }
    }
    const int dataStart = headEnd + 4;
    // The line break before a delimiter belongs to the delimiter: "1\r\n--B" yields the data "1".
    const int next = body.indexOf("\r\n" + delimiter, dataStart);
    if (next < 0) return false;
    part.data = body.mid(dataStart, next - dataStart);
    parts->append(part);
    // Skips that line break, because the top of the loop expects to stand on the delimiter.
    pos = next + 2;
  }
}
}  // namespace FormData
