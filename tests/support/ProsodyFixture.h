#pragma once
// A private Prosody for one test (or the demo launcher): config written from a template into its own
// folder, a free port on 127.0.0.1, TLS required with a test CA made at run time, the multi-user-chat
// component at "muc." + domain with persistent rooms and history, offline storage, no stream
// management, and our room-receipt module.
//
// The certificate names the host the client connects to ("localhost"), not the XMPP domain
// ("im.test"), so a client that checks the domain instead of the host fails, as it would against the
// service.
//
//   ProsodyFixture prosody;
//   ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
//   prosody.registerUser("10001", FakeApiModel::md5Hex("secret"));
//   // connect to prosody.address():prosody.port(), expect prosody.host() as the TLS peer name,
//   // trust prosody.caCertificates() only.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

class ProsodyFixture {
 public:
  struct Options {
    QString domain = QStringLiteral("im.test");
    QString host = QStringLiteral("localhost");  // the name clients connect to and the certificate names
    QStringList certificateNames;                // empty: just host
    QString folder;                              // empty: a new temporary folder, removed afterwards
    quint16 port = 0;                            // 0: a free port
    bool debugLog = false;                       // every stanza in prosody.log (also VQ_PROSODY_DEBUG=1)
  };

  ProsodyFixture();
  explicit ProsodyFixture(Options options);
  ~ProsodyFixture();  // stops the server
  ProsodyFixture(const ProsodyFixture&) = delete;
  ProsodyFixture& operator=(const ProsodyFixture&) = delete;

  // Writes certificates and config, starts Prosody and returns once its client port accepts
  // connections (a few hundred milliseconds). False with errorString() when it does not come up.
  bool start();
  // SIGTERM (sessions get a "system-shutdown" stream error, rooms are saved), SIGKILL when it has
  // not ended after three seconds; returns once the process has ended.
  void stop();
  bool isRunning() const;
  QString errorString() const { return error_; }

  // `prosodyctl register` of user@domain(); works before and after start(). The service's XMPP
  // password is the MD5 hex of the sign-in password: pass that here.
  bool registerUser(const QString& user, const QString& password);

  QString domain() const { return options_.domain; }
  QString mucDomain() const { return QStringLiteral("muc.") + options_.domain; }
  QString host() const { return options_.host; }
  QString address() const { return QStringLiteral("127.0.0.1"); }  // where it listens
  quint16 port() const { return port_; }
  qint64 pid() const { return pid_; }  // of the last process started, kept after stop()
  QString folder() const { return folder_; }
  QString configFile() const;
  QString caCertificateFile() const;
  QList<QSslCertificate> caCertificates() const;
  QString logText() const;  // prosody.log so far, for failure messages

 private:
  bool prepare();
  bool writeConfig();
  bool launch();
  QString logTail() const;

  Options options_;
  std::unique_ptr<QTemporaryDir> tempDir_;
  QString folder_;
  bool prepared_ = false;
  quint16 port_ = 0;
  qint64 pid_ = 0;
  std::unique_ptr<QProcess> process_;
  QString error_;
};
