#pragma once
// The sentinel for checks that a screen sent nothing (or did nothing with an answer): a request of
// our own sent now through the same API client, whose answer arrives after every answer the
// service gave before it and after any request the screen would have sent already.

#include <QObject>
#include <QtTest/QTest>

#include "VQServer.h"
#include "VQServerResult.h"

inline bool apiRoundTrip(int timeoutMs = 10000) {
  struct Receiver : QObject, VQServerResult {
    bool done = false;
    void didServerResultSucces(VQConnection*, const QJsonObject*, const QJsonArray*) override { done = true; }
    int didServerResultFailed(VQConnection*, const QJsonObject*) override {
      done = true;
      return 0;
    }
    int didServerConnectError(VQConnection*, const VQConnection::Error&) override {
      done = true;
      return 0;
    }
  } receiver;
  const QString me = VQServer::current().myself() ? VQServer::current().myself()->userId : QString();
  // A path no screen here sends.
  if (!VQServer::current().listAttention(0, me, &receiver)) return false;
  const bool ok = QTest::qWaitFor([&] { return receiver.done; }, timeoutMs);
  QCoreApplication::processEvents();
  return ok;
}
