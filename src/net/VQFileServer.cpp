/*
 * Checks an address against the bases in the current configuration, read anew on each call; text
 * is trimmed and parsed strictly first, and pictures try the file server before the avatar server.
 */
#include "VQFileServer.h"

#include "VQWebAddress.h"
#include "versionManage.h"

QUrl VQFileServer::fileAddress(const QUrl& url) {
  return VQWebAddress::under(url, versionManage::current().downloadUrl());
}

QUrl VQFileServer::fileAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? QUrl() : fileAddress(QUrl(trimmed, QUrl::StrictMode));
}

QUrl VQFileServer::pictureAddress(const QUrl& url) {
  const QUrl file = fileAddress(url);
  return file.isValid() ? file : VQWebAddress::under(url, versionManage::current().downloadAvatarUrl());
}
