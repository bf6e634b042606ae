#pragma once
// Recording doubles of the platform interfaces. Install one with its setCurrent() in a test; the
// harness uninstalls it after the test.

#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

#include "VQAlertService.h"
#include "VQUrlOpener.h"

class RecordingAlertService : public VQAlertService {
 public:
  struct Alert {
    QString text;
    QStringList buttons;
    std::function<void(int)> done;
    Kind kind = Kind::Warning;
    bool answered = false;
  };
  void showAlert(const QString& text) override { alerts.push_back({text, {}, nullptr}); }
  void showAlert(const QString& text, const QStringList& buttons, std::function<void(int)> done) override {
    alerts.push_back({text, buttons, std::move(done)});
  }
  void showInformation(const QString& text) override { alerts.push_back({text, {}, nullptr, Kind::Information}); }
  void ask(const QString& text, const QStringList& buttons, std::function<void(int)> done) override {
    alerts.push_back({text, buttons, std::move(done), Kind::Question});
  }
  QStringList texts() const {
    QStringList t;
    for (const auto& a : alerts) t << a.text;
    return t;
  }
  // Presses button index of the alert at position (default: the last one).
  void press(int index, int position = -1) {
    Alert& a = alerts.at(position < 0 ? alerts.size() - 1 : size_t(position));
    if (a.done) a.done(index);
  }
  // Answers the oldest question not answered yet with button index (0: the step asked about);
  // gives that question's text, or a null text when no question waits.
  QString answerQuestion(int index = 0) {
    for (size_t i = 0; i < alerts.size(); ++i) {
      if (alerts[i].kind != Kind::Question || alerts[i].answered) continue;
      alerts[i].answered = true;
      const QString text = alerts[i].text;
      const std::function<void(int)> done = alerts[i].done;  // done may add alerts
      if (done) done(index);
      return text;
    }
    return QString();
  }
  std::vector<Alert> alerts;
};

class RecordingUrlOpener : public VQUrlOpener {
 public:
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<QUrl> opened;
};
