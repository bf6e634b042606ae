/*
 * Watches a reply's progress signal and aborts the reply on the first report past the limit,
 * leaving a mark on it by which exceeded() tells this abort from other failures.
 */
#include "VQDownloadLimit.h"

#include <QDebug>
#include <QNetworkReply>
#include <QUrl>

#include "VQUserDefaults.h"

namespace {
const char* const kExceeded = "vqDownloadLimitExceeded";
}

namespace VQDownloadLimit {
void limit(QNetworkReply* reply, qint64 maxBytes) {
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
    // total is -1 while the size is unknown, which passes the test, so then the received bytes
    // alone decide.
    if ((received <= maxBytes && total <= maxBytes) || exceeded(reply)) return;
    // Set before abort(), which emits finished(): its handlers can then already ask exceeded().
    reply->setProperty(kExceeded, true);
    qInfo().noquote() << QStringLiteral("download of %1 stopped: more than %2 bytes")
                             .arg(reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))
                             .arg(maxBytes);
    reply->abort();
  });
}

qint64 apiAnswerBytes() {
  const qint64 configured = VQUserDefaults::standard().integerForKey(VQDefaultsKey::apiAnswerBytes);
  return configured > 0 ? configured : kApiAnswerBytes;
}

bool exceeded(const QNetworkReply* reply) { return reply && reply->property(kExceeded).toBool(); }
}  // namespace VQDownloadLimit
