#pragma once
// Incremental HTTP/1.1 request parser for the fake API: bytes in as they arrive, whole requests out.
// Bodies sized by Content-Length or sent chunked; header names are kept in lower case.

#include <QByteArray>
#include <QList>
#include <QPair>

struct HttpRequest {
  QByteArray method;
  QByteArray target;  // as on the request line: path and query, still percent-encoded
  QByteArray version;
  QList<QPair<QByteArray, QByteArray>> headers;  // (lower-case name, value)
  QByteArray body;

  QByteArray header(const QByteArray& lowerCaseName) const;
  // HTTP/1.1 keeps the connection unless asked to close; HTTP/1.0 only when asked to keep it.
  bool keepAlive() const;
};

class HttpRequestParser {
 public:
  void feed(const QByteArray& bytes) { buffer_ += bytes; }
  // Takes the next complete request off the buffer; false when none is complete yet or on a fault.
  bool next(HttpRequest* request);
  bool failed() const { return failed_; }

 private:
  bool parseHead(int headEnd, HttpRequest* request);
  // -1: incomplete; otherwise the bytes taken off the buffer after the head.
  int chunkedBody(int from, QByteArray* body);

  QByteArray buffer_;
  bool failed_ = false;
};
