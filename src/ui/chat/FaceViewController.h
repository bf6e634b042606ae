#pragma once
// The face panel: laid over the main window by the chat pane's face button, it shows the faces as
// pages of six by four picture buttons with page dots below; a pick tells the delegate and closes
// the panel, which then starts again on its first page. One panel serves the whole run (the
// application's faceVC); the face list is built when it is made, the grid when its view is first
// needed.

#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include "FaceViewControllerDelegate.h"
#include "VQBaseViewController.h"

class QPushButton;
class VQPageControl;

class FaceViewController : public VQBaseViewController {
  Q_OBJECT
 public:
  static constexpr int kButtonSize = 32;
  static constexpr int kGap = 15;
  static constexpr int kPageWidth = 300;
  static constexpr int kGridHeight = 220;
  static constexpr int kColumns = kPageWidth / (kButtonSize + kGap);  // 6
  static constexpr int kPerPage = kColumns * 4;                        // 24

  explicit FaceViewController(QWidget* parent = nullptr);
  ~FaceViewController() override;
  // The panel made last that still lives (the application's), or null.
  static FaceViewController* current();

  void setDelegate(FaceViewControllerDelegate* delegate) { delegate_ = delegate; }
  FaceViewControllerDelegate* delegate() const { return delegate_; }

  const QStringList& imageArray() const { return imageArray_; }
  const QStringList& shortNameArrayE() const { return shortNameArrayE_; }
  const QStringList& shortNameArrayC() const { return shortNameArrayC_; }
  const QStringList& shortNameArray() const { return shortNameArray_; }

  QWidget* contentView() const { return contentView_; }
  QScrollArea* scrollView() const { return scrollView_; }
  QWidget* bottomView() const { return bottomView_; }
  VQPageControl* pageControl() const { return pageControl_; }
  QList<QPushButton*> faceButtons() const { return buttons_; }
  int pageCount() const;

  void actionSelect(int index);
  void backBtnAction();
  void actionDelete();
  void pageControlSelectIndex(int index);

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // A click on the dimmed backdrop, outside the panel, closes it.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void create();

  FaceViewControllerDelegate* delegate_ = nullptr;
  QStringList imageArray_, shortNameArrayE_, shortNameArrayC_, shortNameArray_;
  QWidget* contentView_ = nullptr;
  QScrollArea* scrollView_ = nullptr;
  QWidget* documentView_ = nullptr;
  QWidget* bottomView_ = nullptr;
  VQPageControl* pageControl_ = nullptr;
  QList<QPushButton*> buttons_;
};
