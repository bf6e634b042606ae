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
  };
  void showAlert(const QString& text) override { alerts.push_back({text, {}, nullptr}); }
  void showAlert(const QString& text, const QStringList& buttons, std::function<void(int)> done) override {
    alerts.push_back({text, buttons, std::move(done)});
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
