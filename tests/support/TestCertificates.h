#pragma once
// A throw-away certificate authority and one server certificate signed by it, made with the
// openssl command line in a folder of the caller's. Clients of the test services trust exactly this
// CA, so a certificate from anywhere else, or one naming another host, fails as it would in production.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

class TestCertificates {
 public:
  explicit TestCertificates(const QString& folder);

  // Makes ca.crt / ca.key and server.crt / server.key whose subject alternative names are the given
  // DNS names (the first is also the common name), valid for seven days.
  bool make(const QStringList& serverNames);
  // True when the folder already holds a pair for exactly these names, valid for at least another
  // day: a demo run in a kept folder reuses it, so a client told to trust the CA keeps working.
  bool usable(const QStringList& serverNames) const;
  QString errorString() const { return error_; }

  QString caCertificateFile() const;
  QString serverCertificateFile() const;
  QString serverKeyFile() const;
  QList<QSslCertificate> caCertificates() const;

 private:
  bool run(const QStringList& arguments);

  QString folder_;
  QString error_;
};
