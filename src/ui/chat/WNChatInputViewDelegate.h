#pragma once
// What the composer area tells its delegate (the chat pane) about files dragged onto it and
// pictures pasted into it.

#include <QImage>
#include <QList>
#include <QUrl>

class WNChatInputViewDelegate {
 public:
  virtual ~WNChatInputViewDelegate() = default;
  virtual void receivedFileUrl(const QUrl& url) = 0;
  virtual void receivedFileUrlList(const QList<QUrl>& urls) = 0;
  virtual void dragInInputView() = 0;
  virtual void dragOutInputView() = 0;
  // A picture pasted into the composer (the keyboard's paste or the text's menu).
  virtual void receivedImage(const QImage& image) = 0;
};
