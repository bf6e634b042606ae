#pragma once
// The codes of a message's "type" and of its delivery and download states, by name. Code that
// branches on a kind of message uses these names, never the bare numbers.

// The message type codes as the store treats them.
namespace VQMessageType {
constexpr int kNone = 0;  // a new record: never stored, never announced
constexpr int kText = 1;
constexpr int kImage = 2;
constexpr int kVoice = 3;
constexpr int kLocation = 4;
constexpr int kGif = 5;
constexpr int kVideo = 6;
constexpr int kAudio = 7;
constexpr int kCard = 8;
constexpr int kFile = 9;
constexpr int kRemind = 10;  // a local notice made by this client
constexpr int kRead = 26;    // read notice: content is the messageId of the message read
constexpr int kRedPacket = 28;
constexpr int kImageText = 80;
constexpr int kManyImageText = 81;
constexpr int kLink = 82;
constexpr int kRedPacketTaken = 83;
constexpr int kVideoMeeting = 115;  // group video meeting invite
constexpr int kAudioMeeting = 120;  // group audio meeting invite
constexpr int kAudioMeetingLast = 125;  // 120..125: the audio meeting codes
constexpr int kTyping = 201;
constexpr int kWithdraw = 202;  // content is the withdrawn messageId
constexpr int kFileUpload = 401;
constexpr int kFileDelete = 402;
constexpr int kFileDownload = 403;
constexpr int kBlog = 603;
}  // namespace VQMessageType

// Call signalling codes.
namespace VQCallMsgType {
constexpr int kAudioInvite = 100;
constexpr int kAudioReady = 101;
constexpr int kAudioAccepted = 102;
constexpr int kAudioCanceled = 103;
constexpr int kAudioFinished = 104;
constexpr int kVideoInvite = 110;
constexpr int kVideoReady = 111;
constexpr int kVideoAccepted = 112;
constexpr int kVideoCanceled = 113;
constexpr int kVideoFinished = 114;
// Codes up to kVideoFinished belong to one-to-one calls; audio ones are below kVideoInvite.
constexpr int kFirst = kAudioInvite;
constexpr int kLast = kVideoFinished;
}  // namespace VQCallMsgType

// Room-control codes (type / 100 == 9).
namespace VQRoomControlMsgType {
constexpr int kChangeNickName = 901;
constexpr int kChangeRoomName = 902;
constexpr int kDeleteRoom = 903;
constexpr int kDeleteMember = 904;
constexpr int kNewNotice = 905;
constexpr int kGag = 906;
constexpr int kNewMember = 907;
constexpr int kSetAdmin = 913;
constexpr int kEnterLiveRoom = 914;
constexpr int kReadMode = 915;
}  // namespace VQRoomControlMsgType

// Delivery state (isSend).
namespace VQSendState {
constexpr int kSending = 0;
constexpr int kDelivered = 1;
constexpr int kFailed = -2;
}  // namespace VQSendState

// Download state (isReceive); a stored 0 loads as kFailed.
namespace VQReceiveState {
constexpr int kReceived = 1;
constexpr int kFailed = -2;
}  // namespace VQReceiveState

constexpr int VQMessagePageSize = 20;
