#pragma once
// A scripted answer for one path of the fake API, in place of the model's. Every member has a
// working default, so a test sets only what it is about:
//
//   api.script("user/login", FakeApiScript::envelope(1040101, "wrong password"));
//   api.script("room/get", FakeApiScript::raw("<html>busy</html>", "text/html"));
//   api.script("config", FakeApiScript::httpStatus(500));
//   api.script("user/get", FakeApiScript::modelAfter(3000));   // the model's answer, 3 s late
//   FakeApiScript held = FakeApiScript::modelAfter(-1);        // until api.releaseHeld()

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

struct FakeApiScript {
  // The envelope: {"resultCode": code, "resultMsg": message, "data": data, "currentTime": now}.
  QJsonValue code = 1;                      // a number or a numeric text; Undefined leaves it out
  QString message;                          // "resultMsg"
  QJsonValue data = QJsonValue::Undefined;  // Undefined leaves "data" out
  bool modelAnswer = false;                 // answer with the model's envelope (the model acts)
  std::optional<QByteArray> rawBody;        // replaces the whole body, envelope and model

  int status = 200;
  QByteArray contentType = "application/json; charset=utf-8";
  bool chunked = false;          // send the body with chunked transfer encoding
  int delayMs = 0;               // before answering; < 0 holds the answer until releaseHeld()
  bool dropConnection = false;   // close the connection instead of answering
  int times = -1;                // how many requests it answers before the path is the model's again

  static FakeApiScript envelope(const QJsonValue& code, const QString& message = {},
                                const QJsonValue& data = QJsonValue::Undefined) {
    FakeApiScript s;
    s.code = code;
    s.message = message;
    s.data = data;
    return s;
  }
  static FakeApiScript raw(const QByteArray& body, const QByteArray& contentType = "application/json; charset=utf-8") {
    FakeApiScript s;
    s.rawBody = body;
    s.contentType = contentType;
    return s;
  }
  static FakeApiScript httpStatus(int status, const QByteArray& body = "failure") {
    FakeApiScript s = raw(body, "text/plain");
    s.status = status;
    return s;
  }
  static FakeApiScript modelAfter(int delayMs) {
    FakeApiScript s;
    s.modelAnswer = true;
    s.delayMs = delayMs;
    return s;
  }
  static FakeApiScript drop() {
    FakeApiScript s;
    s.dropConnection = true;
    return s;
  }
};
