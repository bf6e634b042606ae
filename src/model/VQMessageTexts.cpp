/*
 * Builds the texts that stand for a message from its type code, names, content and call length,
 * without changing the record or keeping state. Fixed words are looked up by key through
 * localized(); names and numbers are joined to them, or put in by filled() where the sentence
 * carries a placeholder. Only lastContent() limits its result, through bounded(); the tips and
 * call texts come back at full length. A null from callText() means the content stands, while the
 * tip methods answer a code they don't know with an empty, non-null text.
 */
#include "VQMessageTexts.h"

#include <QDateTime>

#include "TimeUtil.h"
#include "VQConstant.h"
#include "VQMessageCodec.h"
#include "VQMessageObject.h"
#include "VQUserDefaults.h"

namespace {

QString localized(const QString& key) { return VQConstant::L(key); }

// A localised text used as a format with one "%@": the placeholder is replaced, never formatted,
// so a text with other percent signs cannot misread its arguments.
QString filled(const QString& format, const QString& argument) {
  QString text = format;
  const int at = text.indexOf(QStringLiteral("%@"));
  // Only the first placeholder is filled. A text without one comes back unchanged, so the argument
  // then doesn't appear at all.
  if (at >= 0) text.replace(at, 2, argument);
  return text;
}

// The key of the name shown in place of a media message's content. The null default is a signal:
// lastContent() tests isNull() and then shows the content itself.
QString summaryKey(int type) {
  switch (type) {
    case VQMessageType::kImage:
      return QStringLiteral("VQ_Image");
    case VQMessageType::kVoice:
      return QStringLiteral("VQ_Voice");
    case VQMessageType::kLocation:
      return QStringLiteral("VQ_Location");
    case VQMessageType::kGif:
      return QStringLiteral("emojiVC_Emoji");
    case VQMessageType::kVideo:
      return QStringLiteral("VQ_Video");
    case VQMessageType::kAudio:
      return QStringLiteral("VQAudio");
    case VQMessageType::kCard:
      return QStringLiteral("VQ_Card");
    case VQMessageType::kFile:
      return QStringLiteral("VQ_File");
    case VQMessageType::kRedPacket:
      return QStringLiteral("VQ_RED");
    case VQMessageType::kImageText:
    case VQMessageType::kManyImageText:
      return QStringLiteral("VQGraphic");
    case VQMessageType::kLink:
      return QStringLiteral("VQLink");
    default:
      return QString();
  }
}

}  // namespace

// Copies text one code point at a time, so the cost ends where the limit is reached, however long
// the input. A null text stays null rather than becoming empty.
QString VQMessageTexts::bounded(const QString& text, int maxLength) {
  if (text.isNull()) return text;
  const int n = text.size();
  const QChar* in = text.constData();
  QString out;
  // The extra unit is for the ellipsis, which is added after the limit has been applied.
  out.reserve(qMin(n, maxLength + 1));
  int marks = 0;
  int i = 0;
  for (; i < n; ++i) {
    const QChar c = in[i];
    // A mark outside the basic plane takes two units and is recognised only by its joined code; an
    // unpaired surrogate is handled as a single unit.
    const bool pair = c.isHighSurrogate() && i + 1 < n && in[i + 1].isLowSurrogate();
    const uint code = pair ? QChar::surrogateToUcs4(c, in[i + 1]) : c.unicode();
    if (QChar::isMark(code)) {
      if (++marks > kMarksInARow) {
        // A dropped mark stored as a pair must take its low half with it, or the next round would
        // copy that half alone. The counter keeps growing until a character that is no mark resets
        // it, so the 17th and later marks of a run are all dropped.
        i += pair ? 1 : 0;
        continue;
      }
    } else {
      marks = 0;
    }
    // Tested before copying, so a pair is taken whole or not at all: with maxLength 200 and 199
    // units copied, a pair would make 201, so the loop stops and the ellipsis follows unit 199.
    if (out.size() + (pair ? 2 : 1) > maxLength) break;
    out += c;
    if (pair) out += in[++i];
  }
  // i is short of n only after the break above. Dropping surplus marks alone runs the loop to its
  // end and adds no ellipsis.
  if (i < n) out += QChar(0x2026);
  return out;
}

QString VQMessageTexts::lastContent(const VQMessageObject& m) {
  const QString key = summaryKey(m.type());
  const QString text = key.isNull() ? m.content() : QStringLiteral("[%1]").arg(localized(key));
  if (!m.getIsGroup() || m.fromUserName().isEmpty()) return bounded(text, kSummaryLength);
  const QString prefix = m.fromUserName() + QLatin1Char(':');
  // A content that already begins with "name:" isn't prefixed again. The cut comes after the
  // prefix, so the sender's name counts towards the limit.
  return bounded(text.startsWith(prefix) ? text : prefix + text, kSummaryLength);
}

QString VQMessageTexts::roomControlText(const VQMessageObject& m) {
  namespace R = VQRoomControlMsgType;
  const QString& actor = m.fromUserName();
  const QString& target = m.toUserName();
  const QString& content = m.content();
  const QString& me = VQUserDefaults::myUserId();
  const auto leadingInteger = &VQMessageCodec::leadingInteger;
  switch (m.type()) {
    case R::kChangeNickName:
      return actor + localized(QStringLiteral("VQMessageObject_UpdateNickName")) + content;
    case R::kChangeRoomName:
      return actor + localized(QStringLiteral("VQMessageObject_UpdateRoomName")) + content;
    case R::kDeleteRoom:
      if (m.toUserId() == me) return filled(localized(QStringLiteral("VQ_DissolutionGroup")), actor);
      return actor + localized(QStringLiteral("VQMessage_delRoom")) + QLatin1Char(':') + content;
    case R::kDeleteMember:
      if (m.toUserId() == m.fromUserId()) return actor + localized(QStringLiteral("VQMessageObject_OutGroupChat"));
      if (m.toUserId() == me) return filled(localized(QStringLiteral("VQ_OutOfTheGroup")), actor);
      return actor + localized(QStringLiteral("VQMessageObject_KickOut")) + target;
    case R::kNewNotice:
      return actor + localized(QStringLiteral("VQMessageObject_AddNewAdv")) + content;
    case R::kGag: {
      const qint64 until = leadingInteger(content);
      QString text = actor + localized(QStringLiteral("VQMessageObject_Yes")) + target;
      // The content holds the end of the silence in seconds since 1970, shown as local time; 0, as
      // in "0", means the silence is lifted.
      if (until != 0) {
        text += localized(QStringLiteral("VQMessageObject_SetGagWithTime")) +
                TimeUtil::formatDate(QDateTime::fromSecsSinceEpoch(until), QStringLiteral("MM-dd HH:mm"));
      } else {
        text += localized(QStringLiteral("VQMessageObject_CancelGag"));
      }
      return text;
    }
    case R::kNewMember:
      // Target and sender are the same when someone joins by themselves; otherwise the sender
      // brought the target in, and both are named.
      if (m.toUserId() == m.fromUserId()) return actor + localized(QStringLiteral("VQMessageObject_GroupChat"));
      return actor + localized(QStringLiteral("VQMessageObject_InterFriend")) + target;
    case R::kSetAdmin:
      if (leadingInteger(content) == 1)
        return actor + localized(QStringLiteral("VQSettingVC_Set")) + target + localized(QStringLiteral("VQMessage_admin"));
      return actor + localized(QStringLiteral("CANCEL_ADMINISTRATOR")) + target;
    case R::kEnterLiveRoom:
      return target + localized(QStringLiteral("Enter_LiveRoom"));
    case R::kReadMode:
      return actor +
             localized(leadingInteger(content) == 1 ? QStringLiteral("VQ_Enable") : QStringLiteral("VQ_Disable")) +
             localized(QStringLiteral("VQ_RoomReadMode"));
    default:
      return QStringLiteral("");  // 908-912 and unknown codes: a tip without text (empty, not absent)
  }
}

QString VQMessageTexts::callText(const VQMessageObject& m) {
  namespace C = VQCallMsgType;
  const int t = m.type();
  // The range runs past the one-to-one codes up to 120, so that the two meeting invites, 115 and
  // 120, reach the switch.
  if (t < C::kFirst || t > VQMessageType::kAudioMeeting) return QString();
  // This holds for the meeting codes too, 120 included, but their cases don't use kind.
  const bool video = t >= C::kVideoInvite;
  const QString kind = localized(video ? QStringLiteral("VQSip_Videocall") : QStringLiteral("VQSip_Audiocall"));
  const qint64 seconds = m.timeLen().value_or(0);
  switch (t) {
    case C::kAudioInvite:
    case C::kVideoInvite:
      return localized(QStringLiteral("VQSip_invite")) + kind;
    case C::kAudioReady:
    case C::kVideoReady:
      return localized(QStringLiteral("VQSip_ready")) + kind;
    case C::kAudioAccepted:
    case C::kVideoAccepted:
      return localized(QStringLiteral("VQSip_Accepted")) + kind;
    case C::kAudioCanceled:
    case C::kVideoCanceled:
      // The kind of call belongs to the second branch only, since + binds tighter than ?:. A
      // length above 0 gives the bare no-answer text; 0 or an absent length gives the cancelled
      // text with the kind.
      return seconds > 0 ? localized(QStringLiteral("VQSip_noanswer"))
                         : localized(QStringLiteral("VQSip_Canceled")) + kind;
    case C::kAudioFinished:
    case C::kVideoFinished:
      // For code 114 with a length of 75 this gives the finished text, the video call name, a
      // comma, the length label, a colon, "75" and the unit.
      return localized(QStringLiteral("VQSip_finished")) + kind + QLatin1Char(',') +
             localized(QStringLiteral("VQSip_timeLenth")) + QLatin1Char(':') + QString::number(int(seconds)) +
             localized(QStringLiteral("VQ_second"));
    case VQMessageType::kVideoMeeting:
      return localized(QStringLiteral("VQMeeting_InviteVideoMeeting"));
    case VQMessageType::kAudioMeeting:
      return localized(QStringLiteral("VQMeeting_InviteAudioMeeting"));
    default:
      return QString();  // 105-109 and 116-119 keep their content
  }
}

QString VQMessageTexts::friendStatusText(const QString& peerId, int status) {
  // Rooms are told from people by the length of the id alone: 15 characters or fewer is a person.
  // Only statuses -1 and 2 are worded differently for a room.
  const bool room = peerId.size() > 15;
  switch (status) {
    case -1:
      return localized(room ? QStringLiteral("VQMessageObject_ShieldMessage") : QStringLiteral("VQMessageObject_AddBlack"));
    case 0:
      return localized(QStringLiteral("VQMessageObject_NotFriend"));
    case 1:
      return localized(QStringLiteral("VQMessageObject_FollowHim"));
    case 2:
      return localized(room ? QStringLiteral("VQMessageObject_ReceMessage")
                            : QStringLiteral("VQMessageObject_BeFriendAndChat"));
    default:
      return QStringLiteral("");
  }
}

QString VQMessageTexts::groupFileText(const VQMessageObject& m) {
  QString key;
  switch (m.type()) {
    case VQMessageType::kFileUpload:
      key = QStringLiteral("VQMessage_fileUpload");
      break;
    case VQMessageType::kFileDelete:
      key = QStringLiteral("VQMessage_fileDelete");
      break;
    case VQMessageType::kFileDownload:
      key = QStringLiteral("VQMessage_fileDownload");
      break;
    default:
      return QStringLiteral("");
  }
  return m.fromUserName() + localized(key) + QLatin1Char(':') + m.fileName();
}
