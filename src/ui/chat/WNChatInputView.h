#pragma once
// The composer area under the transcript: the composer text and the buttons around it (faces,
// file, business card, voice clip, audio and video call, send). The chat pane is its delegate;
// what each button does is the pane's.

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class WNChatInputView : public QWidget {
  Q_OBJECT
 public:
  explicit WNChatInputView(QWidget* parent = nullptr);

  void setDelegate(QObject* delegate) { delegate_ = delegate; }
  QObject* delegate() const { return delegate_; }

  QPlainTextEdit* textView() const { return textView_; }
  QPushButton* faceBtn() const { return faceBtn_; }
  QPushButton* fileBtn() const { return fileBtn_; }
  QPushButton* cardBtn() const { return cardBtn_; }
  QPushButton* voiceBtn() const { return voiceBtn_; }
  QPushButton* audioBtn() const { return audioBtn_; }
  QPushButton* videoBtn() const { return videoBtn_; }
  QPushButton* sendBtn() const { return sendBtn_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPushButton* tool(const QString& name, const QString& text);

  QPointer<QObject> delegate_;
  QPlainTextEdit* textView_ = nullptr;
  QPushButton* faceBtn_ = nullptr;
  QPushButton* fileBtn_ = nullptr;
  QPushButton* cardBtn_ = nullptr;
  QPushButton* voiceBtn_ = nullptr;
  QPushButton* audioBtn_ = nullptr;
  QPushButton* videoBtn_ = nullptr;
  QPushButton* sendBtn_ = nullptr;
};
