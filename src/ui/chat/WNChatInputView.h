#pragma once
// The composer area under the transcript: the composer text and the buttons around it (faces,
// file, business card, voice clip, screen capture, audio and video call, send). The chat pane is
// its delegate; what each button does is the pane's.
//
// Files dragged onto the area go to the delegate; only local regular files are taken (a folder
// or a web address is never handed on as a file to upload).

#include <QTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "WNChatInputViewDelegate.h"

class WNChatInputView : public QWidget {
  Q_OBJECT
 public:
  explicit WNChatInputView(QWidget* parent = nullptr);

  void setDelegate(WNChatInputViewDelegate* delegate) { delegate_ = delegate; }
  WNChatInputViewDelegate* delegate() const { return delegate_; }

  // The local regular files among urls, in their order.
  static QList<QUrl> localFiles(const QList<QUrl>& urls);

  static constexpr int kIconSize = 20;
  static constexpr int kButtonWidth = 30;
  static constexpr int kButtonHeight = 26;

  QTextEdit* textView() const { return textView_; }
  QPushButton* faceBtn() const { return faceBtn_; }
  QPushButton* fileBtn() const { return fileBtn_; }
  QPushButton* cardBtn() const { return cardBtn_; }
  QPushButton* voiceBtn() const { return voiceBtn_; }
  QPushButton* captureBtn() const { return captureBtn_; }
  QPushButton* audioBtn() const { return audioBtn_; }
  QPushButton* videoBtn() const { return videoBtn_; }
  QPushButton* sendBtn() const { return sendBtn_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // An icon button named by its text (tooltip and accessible name).
  QPushButton* tool(const QString& name, const QString& image, const QString& text);

  WNChatInputViewDelegate* delegate_ = nullptr;
  QTextEdit* textView_ = nullptr;
  QPushButton* faceBtn_ = nullptr;
  QPushButton* fileBtn_ = nullptr;
  QPushButton* cardBtn_ = nullptr;
  QPushButton* voiceBtn_ = nullptr;
  QPushButton* captureBtn_ = nullptr;
  QPushButton* audioBtn_ = nullptr;
  QPushButton* videoBtn_ = nullptr;
  QPushButton* sendBtn_ = nullptr;
};
