#pragma once
// The recording overlay: laid over the whole main view while the user records a voice clip, with
// one round toggle that starts and stops the recording and a close button. The recording itself
// belongs to the chat window, which the overlay tells through its delegate; when the overlay is
// given the recorder, closing it during a recording stops that recorder and discards the clip.

#include <QPointer>

#include "VQBaseViewController.h"
#include "VQStyle.h"

class VQButton;
class QPushButton;
class VQVoiceRecordViewController;
class VQVoiceRecorder;

class VQVoiceRecordViewControllerDelegate {
 public:
  virtual ~VQVoiceRecordViewControllerDelegate() = default;
  // YES when the user asked to start recording, NO when to stop (the chat window sends the clip).
  virtual void voiceRecordVC(VQVoiceRecordViewController* vc, bool start) = 0;
  // The overlay closed while recording; the clip was discarded and must not be sent.
  virtual void voiceRecordVCDidDiscard(VQVoiceRecordViewController* vc) {}
};

class VQVoiceRecordViewController : public VQBaseViewController {
  Q_OBJECT
 public:
  static inline const QString kStartTitle = QStringLiteral("开始录制");
  static inline const QString kStopTitle = QStringLiteral("停止录制");
  // The alert of a start on a machine without a microphone.
  static inline const QString kNoMicrophone = QStringLiteral("没有可用的麦克风,无法录制语音");
  static inline const QColor kIdleColor = VQStyle::kBrandBlue;
  static inline const QColor kRecordingColor{Qt::red};

  explicit VQVoiceRecordViewController(QWidget* parent = nullptr);

  void setDelegate(VQVoiceRecordViewControllerDelegate* delegate) { delegate_ = delegate; }
  // The recorder the delegate records with; closing during a recording cancels it.
  void setRecorder(VQVoiceRecorder* recorder);

  QWidget* contentView() const { return contentView_; }
  VQButton* recordBtn() const { return recordBtn_; }
  QPushButton* closeBtn() const { return closeBtn_; }
  bool isRecording() const;
  QColor recordBtnColor() const { return recordBtnColor_; }

  void recordBtnAction();
  void closeBtnAction();

 protected:
  void viewDidLoad() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setRecordBtnColor(const QColor& color);

  VQVoiceRecordViewControllerDelegate* delegate_ = nullptr;
  QPointer<VQVoiceRecorder> recorder_;
  QWidget* contentView_ = nullptr;
  VQButton* recordBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
  QColor recordBtnColor_ = kIdleColor;
};
