/*
 * Maps a message type to a row kind and, from that kind, picks the cell class that names, builds
 * or measures the row. The transcript asks for kind and height first, makes or reuses a cell of
 * that kind, and then has it filled here. A new kind needs a case in kindOf, identifierOf, make
 * and heightOf alike.
 */
#include "VQChatRows.h"

#include "VQAVCallCell.h"
#include "VQCardCell.h"
#include "VQFileCell.h"
#include "VQImageCell.h"
#include "VQRemindCell.h"
#include "VQTextCell.h"
#include "VQVideoCell.h"
#include "VQVoiceCell.h"

namespace VQChatRows {

Kind kindOf(int type) {
  switch (type) {
    case VQMessageType::kText: return Kind::Text;
    case VQMessageType::kImage: return Kind::Image;
    case VQMessageType::kVoice: return Kind::Voice;
    case VQMessageType::kVideo: return Kind::Video;
    case VQMessageType::kCard: return Kind::Card;
    case VQMessageType::kFile: return Kind::File;
    case VQMessageType::kRemind: return Kind::Remind;
    // Finished and cancelled calls and both meeting invitations share one row kind.
    case VQCallMsgType::kAudioCanceled:
    case VQCallMsgType::kAudioFinished:
    case VQCallMsgType::kVideoCanceled:
    case VQCallMsgType::kVideoFinished:
    case VQMessageType::kVideoMeeting:
    case VQMessageType::kAudioMeeting: return Kind::AVCall;
    default: return Kind::Plain;
  }
}

QString identifierOf(Kind kind) {
  switch (kind) {
    case Kind::Text: return QStringLiteral("VQTextCell");
    case Kind::Image: return QStringLiteral("VQImageCell");
    case Kind::Voice: return QStringLiteral("VQVoiceCell");
    case Kind::Video: return QStringLiteral("VQVideoCell");
    case Kind::Card: return QStringLiteral("VQCardCell");
    case Kind::File: return QStringLiteral("VQFileCell");
    case Kind::Remind: return QStringLiteral("VQRemindCell");
    case Kind::AVCall: return QStringLiteral("VQAVCallCell");
    // Plain is listed instead of a default, so a compiler can warn when a new Kind is missing
    // here.
    case Kind::Plain: break;
  }
  return QString();
}

VQBaseChatCell* make(Kind kind, QWidget* parent) {
  switch (kind) {
    case Kind::Text: return new VQTextCell(parent);
    case Kind::Image: return new VQImageCell(parent);
    case Kind::Voice: return new VQVoiceCell(parent);
    case Kind::Video: return new VQVideoCell(parent);
    case Kind::Card: return new VQCardCell(parent);
    case Kind::File: return new VQFileCell(parent);
    case Kind::Remind: return new VQRemindCell(parent);
    case Kind::AVCall: return new VQAVCallCell(parent);
    case Kind::Plain: break;
  }
  return new VQBaseChatCell(parent);
}

double heightOf(double tableWidth, const VQMessageObject& msg) {
  switch (kindOf(msg.type())) {
    case Kind::Text: return VQTextCell::getChatCellHeightTableView(tableWidth, msg);
    case Kind::Image:
    // Pictures and videos share the media cell's measure, as cards and files share the attachment
    // cell's.
    case Kind::Video: return VQMediaCell::getChatCellHeightTableView(tableWidth, msg);
    case Kind::Voice: return VQVoiceCell::getChatCellHeightTableView(tableWidth, msg);
    case Kind::Card:
    case Kind::File: return VQAttachmentCell::getChatCellHeightTableView(tableWidth, msg);
    case Kind::Remind: return VQRemindCell::getChatCellHeightTableView(tableWidth, msg);
    case Kind::AVCall: return VQAVCallCell::getChatCellHeightTableView(tableWidth, msg);
    case Kind::Plain: break;
  }
  // The transcript rounds heights up to whole pixels, so 0.1 becomes a row of 1.
  return 0.1;
}

void fill(VQBaseChatCell* cell, QObject* delegate, int index, const VQMessagePtr& msg) {
  cell->setCellDelegate(delegate);
  cell->setIndexNum(index);
  // The message goes in before the calls below, which take no arguments and have only the cell's
  // own state to work from.
  cell->setMsg(msg);
  cell->setCellData();
  cell->setHeaderImage();
  cell->setBackgroundImage();
  cell->isShowSendTime();
}

}  // namespace VQChatRows
