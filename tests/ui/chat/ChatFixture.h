#pragma once
// The rows and the chat pane against the fake API: signed in as kMe, the image download cache
// installed, read notices and other messages handed to a recording sender, and helpers that make
// messages and show one row as the transcript would.

#include <QDir>
#include <QImage>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "NotificationSpy.h"
#include "ScreenFixture.h"
#include "VQBaseChatCell.h"
#include "VQChatRows.h"
#include "VQImageDownloadCache.h"
#include "VQMessageObject.h"
#include "VQMainViewController.h"
#include "VQMessageSender.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A PNG of one colour.
QByteArray pngBytes(const QColor& color, const QSize& size = QSize(40, 30));

class RecordingChatSender : public VQMessageSender {
 public:
  void sendMessage(const std::shared_ptr<VQMessageObject>& message, const QString& roomJid) override {
    sent.emplace_back(message, roomJid);
  }
  // As the session does, which resends by itself what it was handed until a receipt comes.
  bool isAwaitingReceipt(const QString& messageId) const override {
    return std::any_of(sent.begin(), sent.end(), [&](const auto& s) { return s.first->messageId() == messageId; });
  }
  int readNotices() const {
    int n = 0;
    for (const auto& s : sent) n += s.first->type() == VQMessageType::kRead;
    return n;
  }
  std::vector<std::pair<VQMessagePtr, QString>> sent;
};

class ChatFixture : public ScreenFixture {
 protected:
  static inline const QString kRoomJid = QStringLiteral("0123456789abcdef0123456789abcdef");
  static constexpr int kRowWidth = 600;

  void SetUp() override;
  void TearDown() override;

  // A message of type from kBob to me (own: from me to kBob); room: in kRoomJid.
  VQMessagePtr message(int type, bool own, bool room = false, bool header = false,
                       const QString& content = QStringLiteral("hi"));
  // A row of the message's kind, sized as the transcript sizes it, filled, shown in the window.
  VQBaseChatCell* show(const VQMessagePtr& msg, int index = 0, int width = kRowWidth);
  // Bob as a friend in the fake and in the store, with a conversation whose last line is lastLine.
  VQUserPtr storeBob(const QString& lastLine, double timeSend);
  // The main window of the application's screens, installed as the main-view host as the launch
  // does, laid into the test's window.
  std::unique_ptr<VQMainViewController> showMainWindow();
  // Saves a picture under the test's temporary folder (or $VQ_TEST_SHOTS) and returns its path.
  QString save(const QImage& image, const QString& name);

  RecordingChatSender sender;
  std::unique_ptr<VQImageDownloadCache> images;
  std::unique_ptr<QWidget> host;
  std::vector<QWidget*> rows;
};
