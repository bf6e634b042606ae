/*
 * Gives the whole program one shared set of string constants, each holding its own identifier
 * letter for letter as its value. Inline variables let many sources include the header and still
 * share a single object per name, and QStringLiteral lays the characters out at compile time, so
 * copying a name allocates no text. Nothing here changes at run time and there is no order of
 * calls. Code that uses a constant instead of typing the text gets a compile error for a slip,
 * where a mistyped literal would simply match nothing.
 */
#pragma once
// Every notification name of the client, spelled exactly as the other clients and screens expect.

#include <QString>

namespace VQNote {
// These are QString objects with constructors, not compile-time constants. A namespace-scope
// object defined after this header is included in its source finds them already built.
inline const QString MessageReadTypeNotification = QStringLiteral("MessageReadTypeNotification");
inline const QString MessageReadTypeReceiptNotification = QStringLiteral("MessageReadTypeReceiptNotification");
// The spelling "audiao" is part of the value. Correcting the text here alone would break the match
// with anyone who uses the present text.
inline const QString audiaoDownloadFinished = QStringLiteral("audiaoDownloadFinished");
inline const QString kAllAudioPlayerPauseNotifaction = QStringLiteral("kAllAudioPlayerPauseNotifaction");
inline const QString kAllAudioPlayerStopNotifaction = QStringLiteral("kAllAudioPlayerStopNotifaction");
inline const QString kCallAnswerNotification = QStringLiteral("kCallAnswerNotification");
inline const QString kCellImageNotifaction = QStringLiteral("kCellImageNotifaction");
// Two endings are in use, "Notification" here and "Notifaction" in the names just above and below.
// Copy a name whole rather than deriving it from a neighbour.
inline const QString kCellReadDelNotification = QStringLiteral("kCellReadDelNotification");
inline const QString kCellResendMsgNotifaction = QStringLiteral("kCellResendMsgNotifaction");
inline const QString kCellShowCardNotifaction = QStringLiteral("kCellShowCardNotifaction");
inline const QString kCellSystemAVCallNotifaction = QStringLiteral("kCellSystemAVCallNotifaction");
inline const QString kCellSystemFileNotifaction = QStringLiteral("kCellSystemFileNotifaction");
inline const QString kCellVideoNotifaction = QStringLiteral("kCellVideoNotifaction");
inline const QString kCellVoiceStartNotifaction = QStringLiteral("kCellVoiceStartNotifaction");
inline const QString kDeleteUserNotifaction = QStringLiteral("kDeleteUserNotifaction");
inline const QString kFriendBtnActionNotification = QStringLiteral("kFriendBtnActionNotification");
// Has neither of the two endings, so code can't recognise a name of this set by its suffix.
inline const QString kFriendDelBlack = QStringLiteral("kFriendDelBlack");
inline const QString kFriendSendMessageBtnActionNotification = QStringLiteral("kFriendSendMessageBtnActionNotification");
inline const QString kGroupBtnActionNotification = QStringLiteral("kGroupBtnActionNotification");
inline const QString kIsHideChatVC = QStringLiteral("kIsHideChatVC");
inline const QString kMessageBtnActionNotification = QStringLiteral("kMessageBtnActionNotification");
inline const QString kMessageCellActionNotification = QStringLiteral("kMessageCellActionNotification");
// This text is also the beginning of kMessageListRefreshLastContent, so names have to be compared
// for equality: a startsWith test for this one would accept both.
inline const QString kMessageListRefresh = QStringLiteral("kMessageListRefresh");
inline const QString kMessageListRefreshLastContent = QStringLiteral("kMessageListRefreshLastContent");
inline const QString kMsgDrawIsReceiveNotifaction = QStringLiteral("kMsgDrawIsReceiveNotifaction");
inline const QString kQuitRoomNotifaction = QStringLiteral("kQuitRoomNotifaction");
inline const QString kUpdateUserNotifaction = QStringLiteral("kUpdateUserNotifaction");
// Upper-case "XMPP" here, lower-case "xmpp" in the group further down. QString's == is
// case-sensitive, so the two forms don't match each other.
inline const QString kXMPPMessageEnteringNotification = QStringLiteral("kXMPPMessageEnteringNotification");
inline const QString kXMPPMessageWithdrawNotification = QStringLiteral("kXMPPMessageWithdrawNotification");
inline const QString kZRQuickLookClose = QStringLiteral("kZRQuickLookClose");
inline const QString kZRQuickLookLastPage = QStringLiteral("kZRQuickLookLastPage");
inline const QString kZRQuickLookNextPage = QStringLiteral("kZRQuickLookNextPage");
inline const QString kZRQuickLookZoomIn = QStringLiteral("kZRQuickLookZoomIn");
inline const QString kZRQuickLookZoomOut = QStringLiteral("kZRQuickLookZoomOut");
inline const QString nScreenTouch = QStringLiteral("nScreenTouch");
inline const QString xmppAllMsgNotifaction = QStringLiteral("xmppAllMsgNotifaction");
inline const QString xmppLoginNotifaction = QStringLiteral("xmppLoginNotifaction");
inline const QString xmppMyLastSendNotifaction = QStringLiteral("xmppMyLastSendNotifaction");
inline const QString xmppNewFriendNotifaction = QStringLiteral("xmppNewFriendNotifaction");
inline const QString xmppNewMsgNotifaction = QStringLiteral("xmppNewMsgNotifaction");
inline const QString xmppNewRequestNotifaction = QStringLiteral("xmppNewRequestNotifaction");
inline const QString xmppReceiptNotifaction = QStringLiteral("xmppReceiptNotifaction");
inline const QString xmppReceiveFileNotifaction = QStringLiteral("xmppReceiveFileNotifaction");
inline const QString xmppRoomNotifaction = QStringLiteral("xmppRoomNotifaction");
inline const QString xmppSendTimeOutNotifaction = QStringLiteral("xmppSendTimeOutNotifaction");
inline const QString xmppShowMsgNotifaction = QStringLiteral("xmppShowMsgNotifaction");
// The user's database stopped taking writes, or takes them again (VQStoreHealth::isFailing()).
inline const QString kStoreWriteStateNotification = QStringLiteral("kStoreWriteStateNotification");
}  // namespace VQNote
