#pragma once
// Every path of the service's HTTP API, in one place: the endpoints build their requests from
// these and the screens never spell a path themselves. A path is the action text of its request
// ("user/get"), appended to the API base address (or the upload base for the two upload paths).

#include <QString>

namespace VQApiPaths {
// Configuration and sign-in.
inline const QString kConfig = QStringLiteral("config");
inline const QString kUserLogin = QStringLiteral("user/login");
inline const QString kUserOuttime = QStringLiteral("user/outtime");

// Users and their settings.
inline const QString kUserGet = QStringLiteral("user/get");
inline const QString kUserUpdate = QStringLiteral("user/update");
inline const QString kUserSettings = QStringLiteral("user/settings");
inline const QString kUserSettingsUpdate = QStringLiteral("user/settings/update");
inline const QString kNearbyUser = QStringLiteral("nearby/user");

// Friends.
inline const QString kFriendsAttentionList = QStringLiteral("friends/attention/list");
inline const QString kFriendsAttentionAdd = QStringLiteral("friends/attention/add");
inline const QString kFriendsDelete = QStringLiteral("friends/delete");
inline const QString kFriendsBlacklistAdd = QStringLiteral("friends/blacklist/add");
inline const QString kFriendsBlacklistDelete = QStringLiteral("friends/blacklist/delete");

// Rooms and their members.
inline const QString kRoomList = QStringLiteral("room/list");
inline const QString kRoomListHis = QStringLiteral("room/list/his");
inline const QString kRoomGet = QStringLiteral("room/get");
inline const QString kRoomAdd = QStringLiteral("room/add");
inline const QString kRoomUpdate = QStringLiteral("room/update");
inline const QString kRoomDelete = QStringLiteral("room/delete");
inline const QString kRoomMemberUpdate = QStringLiteral("room/member/update");
inline const QString kRoomMemberDelete = QStringLiteral("room/member/delete");
inline const QString kRoomMemberGet = QStringLiteral("room/member/get");

// The two paths of the upload server.
inline const QString kUploadServlet = QStringLiteral("upload/UploadServlet");
inline const QString kUploadAvatarServlet = QStringLiteral("upload/UploadAvatarServlet");
}  // namespace VQApiPaths
