/*
 * Cuts complete HTTP requests out of a growing byte buffer. After feed(), next() looks for the end
 * of the head, parses it, then takes the body by chunks or by Content-Length. Bytes leave the
 * buffer only with a whole request, so an incomplete one is parsed again from its start on the
 * next call. A fault sets failed_, after which next() returns nothing more.
 */
#include "HttpRequestParser.h"

namespace {
constexpr int kMaxHead = 64 * 1024;
}

QByteArray HttpRequest::header(const QByteArray& lowerCaseName) const {
  for (const auto& h : headers) {
    if (h.first == lowerCaseName) return h.second;
  }
  return {};
}

bool HttpRequest::keepAlive() const {
  const QByteArray connection = header("connection").toLower();
  // Any version other than "HTTP/1.0" follows the 1.1 rule.
  if (version == "HTTP/1.0") return connection.contains("keep-alive");
  return !connection.contains("close");
}

bool HttpRequestParser::parseHead(int headEnd, HttpRequest* request) {
  const QList<QByteArray> lines = buffer_.left(headEnd).split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  if (requestLine.size() != 3) return false;
  request->method = requestLine.at(0);
  request->target = requestLine.at(1);
  request->version = requestLine.at(2);
  request->headers.clear();
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines.at(i).trimmed();
    if (line.isEmpty()) continue;
    const int colon = line.indexOf(':');
    if (colon <= 0) return false;
    request->headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
  }
  return true;
}

// A result of -1 also covers a malformed size; failed_ tells the two apart. For
// "5\r\nhello\r\n0\r\n\r\n" the body is "hello" and the result 15: 10 bytes for the chunk, 3 for
// the zero size line, 2 for the empty line.
int HttpRequestParser::chunkedBody(int from, QByteArray* body) {
  int pos = from;
  body->clear();
  for (;;) {
    const int lineEnd = buffer_.indexOf("\r\n", pos);
    if (lineEnd < 0) return -1;
    QByteArray sizeText = buffer_.mid(pos, lineEnd - pos);
    const int extension = sizeText.indexOf(';');
    if (extension >= 0) sizeText.truncate(extension);
    bool ok = false;
    const int size = sizeText.trimmed().toInt(&ok, 16);
    if (!ok || size < 0) {
      failed_ = true;
      return -1;
    }
    pos = lineEnd + 2;
    if (size == 0) {
      // Trailer lines, then an empty line.
      for (;;) {
        const int end = buffer_.indexOf("\r\n", pos);
        if (end < 0) return -1;
        const bool empty = end == pos;
        pos = end + 2;
        if (empty) return pos - from;
      }
    }
    // The 2 is the line break that closes the chunk data.
    if (buffer_.size() < pos + size + 2) return -1;
    body->append(buffer_.mid(pos, size));
    pos += size + 2;
  }
}

bool HttpRequestParser::next(HttpRequest* request) {
  if (failed_) return false;
  const int headEnd = buffer_.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    // Without this limit, a peer that never ends its head would grow the buffer without bound.
    failed_ = buffer_.size() > kMaxHead;
    return false;
  }
  if (!parseHead(headEnd, request)) {
    failed_ = true;
    return false;
  }
  const int bodyStart = headEnd + 4;
  if (request->header("transfer-encoding").toLower().contains("chunked")) {
    const int taken = chunkedBody(bodyStart, &request->body);
    if (taken < 0) return false;
    buffer_.remove(0, bodyStart + taken);
    return true;
  }
  bool ok = true;
  const QByteArray lengthText = request->header("content-length");
  // No Content-Length means no body, so a plain GET is complete with its head.
  const int length = lengthText.isEmpty() ? 0 : lengthText.toInt(&ok);
  if (!ok || length < 0) {
    failed_ = true;
    return false;
  }
  if (buffer_.size() < bodyStart + length) return false;
  request->body = buffer_.mid(bodyStart, length);
  // Bytes after the body stay, as they may begin the next request on the same connection.
  buffer_.remove(0, bodyStart + length);
  return true;
}
