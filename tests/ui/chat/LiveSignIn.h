#pragma once
// The API client pointed at the fake API and signed in as userId, as the chat pane finds it after
// sign-in while the session talks to a private Prosody.

#include "FakeApiServer.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "versionManage.h"

inline void signInAgainstFake(FakeApiServer& api, const QString& userId, const QString& nickname) {
  versionManage& config = versionManage::current();
  config.setApiUrl(api.apiUrl());
  config.setUploadUrl(api.uploadUrl());
  config.setDownloadUrl(api.mediaUrl());
  config.setDownloadAvatarUrl(api.mediaUrl());
  VQServer& server = VQServer::current();
  server.setAccess_token(api.model().issueToken(userId.toLongLong()));
  server.setIsLogin(true);
  server.myself()->userId = userId;
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserNickname, nickname);
}
