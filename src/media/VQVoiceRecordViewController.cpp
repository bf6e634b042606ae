/*
 * Shows the recording overlay and turns its buttons into calls on the delegate. The record
 * button's title is itself the state: isRecording() and the toggle both read it, so there is no
 * separate flag to keep in step. A stop through the toggle reaches the delegate as voiceRecordVC
 * with false, while closing in the middle of a recording cancels the recorder and reports a
 * discard instead. The widgets exist only once viewDidLoad has run.
 */
#include "VQVoiceRecordViewController.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "VQAlertService.h"
#include "VQAudioCapture.h"
#include "VQButton.h"
#include "VQOverlayHost.h"
#include "VQVoiceRecorder.h"
#include "VQEscapeClose.h"

namespace {
constexpr int kContentWidth = 320;
constexpr int kContentHeight = 240;
constexpr int kToggleSide = 110;
}  // namespace

VQVoiceRecordViewController::VQVoiceRecordViewController(QWidget* parent) : VQBaseViewController(parent) {
  setObjectName(QStringLiteral("VQVoiceRecordViewController"));
}

// Held as a QPointer, so a recorder destroyed before the overlay reads as null in
// closeBtnAction().
void VQVoiceRecordViewController::setRecorder(VQVoiceRecorder* recorder) { recorder_ = recorder; }

void VQVoiceRecordViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  // paintEvent() draws the dimmed background itself.
  setAttribute(Qt::WA_StyledBackground, false);

  contentView_ = new QWidget(this);
  contentView_->setObjectName(QStringLiteral("contentView"));
  // A plain QWidget paints its style sheet background only with this attribute. The "#contentView"
  // selector matches the object name set above, so the two must change together.
  contentView_->setAttribute(Qt::WA_StyledBackground, true);
  contentView_->setStyleSheet(QStringLiteral("#contentView { background: white; border-radius: 3px; }"));
  contentView_->resize(kContentWidth, kContentHeight);

  auto* title = new QLabel(QStringLiteral("语音消息"), contentView_);
  title->setObjectName(QStringLiteral("titleLabel"));
  QFont font = title->font();
  font.setPixelSize(15);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  title->setGeometry(0, 14, kContentWidth, 22);

  closeBtn_ = new QPushButton(QStringLiteral("关闭"), contentView_);
  closeBtn_->setObjectName(QStringLiteral("closeBtn"));
  closeBtn_->setAccessibleName(QStringLiteral("关闭"));
  closeBtn_->setFlat(true);
  closeBtn_->setGeometry(kContentWidth - 60, 10, 50, 26);
  connect(closeBtn_, &QPushButton::clicked, this, [this] { closeBtnAction(); });
  // Esc is the close button: a recording in progress is stopped and thrown away.
  VQEscapeClose::install(this, closeBtn_);

  recordBtn_ = new VQButton(kStartTitle, contentView_);
  recordBtn_->setObjectName(QStringLiteral("recordBtn"));
  recordBtn_->setAccessibleName(kStartTitle);
  // Centred across the panel: (320 - 110) / 2 = 105 from the left.
  recordBtn_->setGeometry((kContentWidth - kToggleSide) / 2, 70, kToggleSide, kToggleSide);
  recordBtn_->setTextColor(Qt::white);
  // Has to follow the creation of recordBtn_, which setRecordBtnColor() uses without a check.
  setRecordBtnColor(kIdleColor);
  connect(recordBtn_, &QPushButton::clicked, this, [this] { recordBtnAction(); });
}

void VQVoiceRecordViewController::setRecordBtnColor(const QColor& color) {
  recordBtnColor_ = color;
  // Round: the corner radius is half the button's width.
  recordBtn_->setStyleSheet(QStringLiteral("#recordBtn { background: %1; border: none; border-radius: %2px; }")
                                .arg(color.name())
                                .arg(kToggleSide / 2));
}

// False before the view is loaded, when there is no button yet.
bool VQVoiceRecordViewController::isRecording() const { return recordBtn_ && recordBtn_->text() == kStopTitle; }

void VQVoiceRecordViewController::recordBtnAction() {
  view();
  bool start;
  // The microphone is checked only for a start, so a recording can still be stopped after the
  // device was unplugged.
  if (recordBtn_->text() == kStartTitle && !VQAudioCapture::current().hasInput()) {
    // Nothing would be recorded: say so now, not as "too short" after the user spoke.
    VQAlertService::current().showAlert(kNoMicrophone);
    return;
  }
  if (recordBtn_->text() == kStartTitle) {
    recordBtn_->setText(kStopTitle);
    setRecordBtnColor(kRecordingColor);
    start = true;
  } else {
    recordBtn_->setText(kStartTitle);
    setRecordBtnColor(kIdleColor);
    start = false;
  }
  recordBtn_->setAccessibleName(recordBtn_->text());
  // The button has already changed, so isRecording() called from the delegate equals start.
  if (delegate_) delegate_->voiceRecordVC(this, start);
}

void VQVoiceRecordViewController::closeBtnAction() {
  if (isRecording()) {
    // A clip whose recording was not stopped by the user is never sent.
    if (recorder_) recorder_->cancel();
    recordBtn_->setText(kStartTitle);
    recordBtn_->setAccessibleName(kStartTitle);
    setRecordBtnColor(kIdleColor);
    // Not voiceRecordVC with false, which would ask the delegate to stop and send the clip. The
    // button is reset first, so isRecording() is already false in this call.
    if (delegate_) delegate_->voiceRecordVCDidDiscard(this);
  }
  VQOverlayHost::remove(this);
}

void VQVoiceRecordViewController::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Black at 128 of 255, about half opaque, so the view below shows through.
  p.fillRect(rect(), QColor(0, 0, 0, 128));
}

void VQVoiceRecordViewController::resizeEvent(QResizeEvent* event) {
  VQBaseViewController::resizeEvent(event);
  // A resize can come before viewDidLoad has made the panel. In a 1000x700 overlay it is placed at
  // (340, 230).
  if (contentView_) contentView_->move((width() - kContentWidth) / 2, (height() - kContentHeight) / 2);
}
