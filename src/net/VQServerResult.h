#pragma once
// The receiver of API answers. Every screen adopts it through its base; the API client calls only
// what a receiver overrides to matter: a receiver that keeps these defaults gets the standard
// failure alert on a failed answer, and no network alert on a transport failure.
//
// dict and array are null when the payload is not a JSON object / array (the nil of the answer).

#include <QJsonArray>
#include <QJsonObject>

#include "VQConnection.h"

class VQServerResult {
 public:
  virtual ~VQServerResult() = default;

  // A successful answer; also sent with two nulls when a downloaded voice clip or video was saved.
  virtual void didServerResultSucces(VQConnection* task, const QJsonObject* dict, const QJsonArray* array) {}
  // A failed answer (dict: the parsed answer when it is a JSON object). Non-zero shows the
  // standard alert with the failure text, 0 keeps it silent.
  virtual int didServerResultFailed(VQConnection* task, const QJsonObject* dict) { return 1; }
  // A transport failure. Non-zero shows the network alert, 0 keeps it silent.
  virtual int didServerConnectError(VQConnection* task, const VQConnection::Error& error) { return 0; }
  // Right after the request was made, before its fields are added and before it is sent.
  virtual void didServerConnectStart(VQConnection* task) {}
};
