/*
 * Turns the callbacks of VQServerResult into plain records that a test can inspect after the event
 * loop has run. Each kind of callback appends to its own list in the order of arrival, and ends()
 * totals the three ways a request can finish. Starts are kept apart and do not count as ends.
 */
#pragma once
// Receivers of API answers for tests: one that overrides every callback and records it (with
// chosen results), and one that keeps every default (a screen without its own methods).

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "VQServerResult.h"

class RecordingReceiver : public QObject, public VQServerResult {
 public:
  // Holds copies, since the callback passes only pointers. An absent object stays distinct from an
  // empty one.
  struct Success {
    QString action;
    std::optional<QJsonObject> dict;
    std::optional<QJsonArray> array;
    QString downloadFile;
  };
  struct Failure {
    QString action;
    std::optional<QJsonObject> dict;
  };

  void didServerResultSucces(VQConnection* task, const QJsonObject* dict, const QJsonArray* array) override {
    successes.push_back({task->action(), dict ? std::optional<QJsonObject>(*dict) : std::nullopt,
                         array ? std::optional<QJsonArray>(*array) : std::nullopt, task->downloadFile()});
    // Runs after the record is stored, so a hook already sees this success in the list.
    if (onSuccess) onSuccess(task, dict);
  }
  int didServerResultFailed(VQConnection* task, const QJsonObject* dict) override {
    failures.push_back({task->action(), dict ? std::optional<QJsonObject>(*dict) : std::nullopt});
    return failedResult;
  }
  int didServerConnectError(VQConnection* task, const VQConnection::Error& error) override {
    connectErrors.push_back(error);
    return connectErrorResult;
  }
  void didServerConnectStart(VQConnection* task) override {
    starts << task->action();
    // Taken at the moment of the start callback, so it shows which fields were already set by
    // then.
    fieldsAtStart.push_back(int(task->params().size()));
  }

  int ends() const { return int(successes.size() + failures.size() + connectErrors.size()); }

  int failedResult = 1;
  int connectErrorResult = 0;
  std::function<void(VQConnection*, const QJsonObject*)> onSuccess;
  std::vector<Success> successes;
  std::vector<Failure> failures;
  std::vector<VQConnection::Error> connectErrors;
  QStringList starts;
  std::vector<int> fieldsAtStart;
};

// Keeps every default of VQServerResult.
class DefaultReceiver : public QObject, public VQServerResult {};
