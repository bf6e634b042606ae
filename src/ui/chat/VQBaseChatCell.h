#pragma once
// The base of every row of the chat transcript: the sender's round avatar, the sender's nickname
// in rooms, the bubble that the row kind fills, the failed-send icon with its resend request, the
// sent/read mark of own messages and the time header.
//
// The transcript fills a row in this order: setCellDelegate, setIndexNum, setMsg, then
// setCellData, setHeaderImage, setBackgroundImage and isShowSendTime. Rows are reused for other
// messages of the same kind, so every step sets or hides each shared view again. Positions that
// hang on the row's right edge (own messages) follow the row's width when it changes.
//
// Heights come from each kind's static getChatCellHeightTableView(tableWidth, msg), computed
// without a widget; tableWidth is the width of the transcript the row is shown in.

#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include "VQMessageObject.h"

class VQChatBubble;
class VQImageView;

class VQBaseChatCell : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAvatarSize = 37;
  static constexpr int kFailedSize = 26;
  static constexpr int kTimeHeaderExtra = 40;  // rows under a time header are this much taller

  explicit VQBaseChatCell(QWidget* parent = nullptr);
  ~VQBaseChatCell() override;

  // The reuse identifier: the kind's class name; empty for the plain row of types without a kind.
  virtual QString reuseIdentifier() const { return QString(); }

  // ---- the display sequence ----
  void setCellDelegate(QObject* delegate) { cellDelegate_ = delegate; }
  QObject* cellDelegate() const { return cellDelegate_; }
  void setIndexNum(int index) { indexNum_ = index; }
  int indexNum() const { return indexNum_; }
  void setMsg(const VQMessagePtr& msg) { msg_ = msg; }
  const VQMessagePtr& msg() const { return msg_; }
  // Fills the row from msg; the kinds call this base version first (it shows the nickname of
  // another member's room message).
  virtual void setCellData();
  // Places the avatar, the failed icon and the nickname, and loads the avatar.
  void setHeaderImage();
  // Places the failed icon beside the bubble again and draws the send state.
  void setBackgroundImage();
  // Shows the time header when the message wants one (never for a notice).
  void isShowSendTime();
  void drawSendOrReadImage();
  // The failed icon's action: posts "kCellResendMsgNotifaction" with the row index as object and
  // the message's id as "messageId" in the user info.
  void showResendMenu(VQImageView* sender = nullptr);
  // The bubble's click; nothing here.
  virtual void didTouch(VQImageView* bubble);
  // A right press on the row; nothing here.
  virtual void rightMouseDownMenu() {}
  // Shows or hides the unplayed mark of a received message; the base row keeps it hidden.
  virtual void drawIsRead();

  static float getChatCellHeightTableView(double tableWidth, const VQMessageObject& msg) { return 0; }

  // ---- outlets ----
  VQImageView* headImage() const { return headImage_; }
  VQChatBubble* bubbleBg() const { return bubbleBg_; }
  VQImageView* sendFailed() const { return sendFailed_; }
  VQImageView* readImage() const { return readImage_; }  // null until first needed
  QLabel* nicknameLabel() const { return nicknameLabel_; }
  QLabel* timeLabel() const { return timeLabel_; }  // null until first needed
  // The picture name the mark shows ("send", "read", "new_tips"), empty when none.
  QString readImageName() const { return readImageName_; }

  // ---- shared rules of the kinds ----
  // The bubble's top of most kinds: 10, or roomTop for another member's room message; under a
  // time header 40 in a one-to-one chat and 65 in a room.
  static int commonBubbleTop(const VQMessageObject& msg, int roomTop = 25);
  // Height of a row kind: base, plus roomExtra for another member's room message, plus 40 under a
  // time header.
  static float commonHeight(const VQMessageObject& msg, float base, float roomExtra = 15);
  static bool isOtherInRoom(const VQMessageObject& msg) { return msg.getIsGroup() && !msg.getIsMySend(); }
  // The local file of an own message when it exists inside the user's attachment folder; null
  // otherwise (a received message never names a local file to read).
  static QString ownAttachmentPath(const VQMessageObject& msg);
  // A http or https address (by its scheme), the only kind fetched on a message's word.
  static bool isWebAddress(const QString& text);
  // Sets the colour a label draws its text in, whichever role its parents make it use.
  static void setTextColor(QWidget* label, const QColor& color);
  // The text for the time header: the send time as "MM-dd HH:mm" in local time.
  static QString timeText(const VQMessageObject& msg);

 protected:
  // The kind builds its content here (called once, from its constructor).
  virtual void creatUI() {}
  // Puts the bubble of size at top; its x follows the side (own: 10 left of the avatar; other's:
  // 57 from the left). fillRow: the bubble spans the whole row instead.
  void placeBubble(const QSize& size, int top);
  void placeBubbleFillingRow();
  QRect bubbleFrame() const;
  // Lays out the shared views from the current state; the kinds add their own by overriding
  // layoutCell() and calling this first.
  virtual void layoutCell();
  // The unplayed mark of the voice row, made on first need.
  VQImageView* ensureReadImage();
  void setReadImage(const QString& name, bool dot);
  void hideReadImage();

  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void creatBaseUI();
  void placeFailedIcon(int extraTop);

  VQImageView* headImage_ = nullptr;
  VQChatBubble* bubbleBg_ = nullptr;
  VQImageView* sendFailed_ = nullptr;
  VQImageView* readImage_ = nullptr;
  QLabel* nicknameLabel_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QPointer<QObject> cellDelegate_;
  int indexNum_ = -1;
  VQMessagePtr msg_;

  // layout state, set by the display steps
  bool placed_ = false;        // avatar, nickname and failed icon placed for msg_
  bool own_ = false;
  bool header_ = false;
  bool fillRow_ = false;
  QSize bubbleSize_;
  int bubbleTop_ = 10;
  int failedExtraTop_ = 0;
  bool readDot_ = false;       // the mark is the voice row's dot (beside the bubble's right edge)
  QString readImageName_;
};
