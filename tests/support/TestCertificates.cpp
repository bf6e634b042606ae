/*
 * Drives the openssl command line to make a small certificate chain in one folder and judges
 * whether an existing one can be reused. make() writes the extension file, then runs three steps
 * in a fixed order: a self-signed CA, a key and signing request for the server, and the server
 * certificate signed by that CA. Each step reads files the earlier ones wrote, and the first
 * failure ends the chain with its reason in error_. usable() only reads, so a caller can ask it
 * before deciding to call make().
 */
#include "TestCertificates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

// Made absolute so that the paths handed out stay valid for processes with another working
// directory.
TestCertificates::TestCertificates(const QString& folder) : folder_(QDir(folder).absolutePath()) {}

QString TestCertificates::caCertificateFile() const { return folder_ + QStringLiteral("/ca.crt"); }
QString TestCertificates::serverCertificateFile() const { return folder_ + QStringLiteral("/server.crt"); }
QString TestCertificates::serverKeyFile() const { return folder_ + QStringLiteral("/server.key"); }

QList<QSslCertificate> TestCertificates::caCertificates() const {
  return QSslCertificate::fromPath(caCertificateFile(), QSsl::Pem);
}

bool TestCertificates::usable(const QStringList& serverNames) const {
  const QList<QSslCertificate> server = QSslCertificate::fromPath(serverCertificateFile(), QSsl::Pem);
  // fromPath() gives an empty list for a missing or unreadable file, so this also covers a folder
  // never filled.
  if (server.size() != 1 || caCertificates().size() != 1 || !QFile::exists(serverKeyFile())) return false;
  // With a lifetime of seven days, a pair stops being usable about six days after it was made.
  if (server.first().expiryDate() < QDateTime::currentDateTimeUtc().addDays(1)) return false;
  QStringList names = server.first().subjectAlternativeNames().values(QSsl::DnsEntry);
  QStringList wanted = serverNames;
  // Sorting makes the order of names irrelevant: a,b matches b,a, but an extra or missing name
  // does not match.
  names.sort();
  wanted.sort();
  return names == wanted;
}

bool TestCertificates::run(const QStringList& arguments) {
  QProcess openssl;
  // The arguments name files such as ca.key without a path, so they resolve inside the folder.
  openssl.setWorkingDirectory(folder_);
  // Error output is merged in, so the readAll() below can put openssl's own message into error_.
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  openssl.start(QStringLiteral("openssl"), arguments);
  // waitForFinished() is also false when openssl could not be started, so a machine without it
  // ends up here too.
  if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
      openssl.exitCode() != 0) {
    error_ = QStringLiteral("openssl %1 failed: %2")
                 .arg(arguments.value(0), QString::fromLocal8Bit(openssl.readAll()).trimmed());
    return false;
  }
  return true;
}

bool TestCertificates::make(const QStringList& serverNames) {
  error_.clear();
  if (serverNames.isEmpty() || !QDir().mkpath(folder_)) {
    error_ = QStringLiteral("no server name or no folder");
    return false;
  }
  QStringList altNames;
  // Two names a.test and b.test become DNS:a.test,DNS:b.test in the subjectAltName line.
  for (const QString& name : serverNames) altNames << QStringLiteral("DNS:") + name;
  QFile ext(folder_ + QStringLiteral("/server.ext"));
  if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    error_ = ext.errorString();
    return false;
  }
  ext.write(QStringLiteral("basicConstraints=critical,CA:FALSE\n"
                           "keyUsage=critical,digitalSignature,keyEncipherment\n"
                           "extendedKeyUsage=serverAuth\n"
                           "subjectAltName=%1\n")
                .arg(altNames.join(QLatin1Char(',')))
                .toUtf8());
  // Closed before openssl runs, so that the buffered text is on disk when the last step reads it.
  ext.close();

  // Elliptic-curve keys: each certificate takes milliseconds, where RSA would take a noticeable
  // part of a test's start.
  const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
  // The -nodes option in ecKey leaves the private keys unencrypted, so no step stops to ask for a
  // passphrase. The extensions of the server certificate come from server.ext in the last step,
  // not from the signing request.
  return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
             QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                         QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("7"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=VQ Chat Test CA"),
                         QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                         QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}) &&
         run(QStringList{QStringLiteral("req")} + ecKey +
             QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                         QStringLiteral("server.csr"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=") + serverNames.first()}) &&
         run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
              QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
              QStringLiteral("-set_serial"), QStringLiteral("2"), QStringLiteral("-days"), QStringLiteral("7"),
              QStringLiteral("-extfile"), QStringLiteral("server.ext"), QStringLiteral("-out"),
              QStringLiteral("server.crt")});
}
