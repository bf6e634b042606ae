#pragma once
// A placeholder for a screen whose subsystem is not built yet. It does the least its callers rely
// on: it carries the real screen's class name as its object name, observes the notifications the
// real screen observes once its view loads, records what it was told, and, as an overlay, closes
// itself by taking its view off the main view.

#include <QLabel>
#include <QStringList>
#include <QVariantMap>

#include <any>
#include <functional>
#include <vector>

#include "VQBaseViewController.h"

class VQStandInScreen : public VQBaseViewController {
  Q_OBJECT
 public:
  struct Spec {
    QString className;    // the real screen's class; the stand-in's object name
    QString title;        // shown at the top
    QStringList lines;    // shown below the title
    QStringList observes; // notification names observed once the view loads
    bool overlay = false; // gets a close button
    QString actionTitle;  // an extra button, when not empty
    std::function<void(VQStandInScreen*)> action;
    std::function<void()> closing;
  };

  explicit VQStandInScreen(Spec spec, QWidget* parent = nullptr);
  // An overlay stand-in filling host, a typed screen: host takes the class name, and the close
  // button takes host off the main view.
  static VQStandInScreen* fillOverlay(VQBaseViewController* host, const QString& className, const QString& title);

  QString className() const { return spec_.className; }
  // What the screen was told, in order: "note:<name>" for each notification, and whatever the
  // owning stand-in records with record() (method names).
  QStringList calls() const { return calls_; }
  void record(const QString& call) { calls_ << call; }
  int count(const QString& call) const { return int(calls_.count(call)); }
  // The object of the last notification of that name, or an empty any.
  std::any lastObject(const QString& name) const;

  // Takes the view off its host (or runs closing, when the stand-in sits inside another screen).
  void closeOverlay();

 protected:
  void viewDidLoad() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Spec spec_;
  QStringList calls_;
  std::vector<std::pair<QString, std::any>> last_;
};
