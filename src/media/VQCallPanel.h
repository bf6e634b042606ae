#pragma once
// What the two call panels share: laid over the whole main view with a half-black backdrop, a
// dark box (RGB 31, 32, 37, corner radius 3) holding the peer's round large avatar, nickname and a
// tip line, and the buttons of each panel below them. A panel closes by taking itself off the main
// view, and is deleted once control is back in the event loop.

#include <QLabel>
#include <QString>

#include "VQBaseViewController.h"

class QPushButton;
class VQImageView;
class VQMeetingObject;

class VQCallPanel : public VQBaseViewController {
  Q_OBJECT
 public:
  static inline const QColor kContentColor{31, 32, 37};
  static inline const QColor kAcceptColor{52, 199, 89};
  static inline const QColor kHangupColor{255, 59, 48};

  explicit VQCallPanel(QWidget* parent = nullptr);

  const QString& toUserId() const { return toUserId_; }
  void setToUserId(const QString& id) { toUserId_ = id; }
  const QString& toUserName() const { return toUserName_; }
  void setToUserName(const QString& name) { toUserName_ = name; }
  // False once the panel has closed.
  bool isUp() const { return up_; }

  QWidget* contentView() const { return contentView_; }
  VQImageView* headImageView() const { return headImageView_; }
  QLabel* name() const { return name_; }
  QLabel* tipLabel() const { return tipLabel_; }

 protected:
  void viewDidLoad() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A round coloured button in the box's button row.
  QPushButton* addButton(const QString& objectName, const QString& title, const QColor& colour, int x);
  // Takes the panel off the main view for good.
  void closePanel();
  static VQMeetingObject* meeting();

 private:
  QString toUserId_;
  QString toUserName_;
  bool up_ = true;
  QWidget* contentView_ = nullptr;
  VQImageView* headImageView_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* tipLabel_ = nullptr;
};
