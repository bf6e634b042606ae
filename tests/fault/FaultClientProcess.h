#pragma once
// One vqfault-client process as the fault soak sees it: started on a profile folder, fed
// commands, and what it has said so far. Killing it and starting it again keeps the profile.

#include <QMap>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class ProsodyFixture;

class FaultClientProcess {
 public:
  struct Setup {
    QString user, password, domain, host, caFile, profile;
    quint16 port = 0;
    int pingSeconds = 20;
    int timeScale = 10;
  };
  // A user of that server, signed in through port (the server's own, or a proxy's).
  static Setup setupFor(const ProsodyFixture& server, const QString& user, const QString& password,
                        const QString& profile, quint16 port);
  // A row of the conversation with a peer: who sent it and its delivery state.
  struct Row {
    QString from;
    int isSend = 0;
  };

  explicit FaultClientProcess(Setup setup);
  ~FaultClientProcess();

  bool start();      // true once it said "ready"
  void kill();       // SIGKILL, as a crash would end it
  int quit();        // "quit" and its exit code (-1 when it does not end)
  bool isRunning() const;

  void send(const QString& line);
  bool waitOnline(int timeoutMs);
  bool waitOffline(int timeoutMs);
  bool isOnline() const { return online_; }
  // "send PEER ID TEXT": true once it said "stored ID".
  bool sendMessage(const QString& peer, const QString& id);
  // "resend PEER ID": true once it said "resent ID", false when it kept the message as it is.
  bool resend(const QString& peer, const QString& id);
  // The rows of the conversation with peer, by message id; several rows of one id are all kept.
  QMultiMap<QString, Row> report(const QString& peer);

  const QSet<QString>& storedIds() const { return stored_; }
  const QSet<QString>& deliveredIds() const { return delivered_; }
  const QSet<QString>& failedIds() const { return failed_; }
  const QString& user() const { return setup_.user; }
  QString log() const { return said_.join(QLatin1Char('\n')); }

 private:
  void read();
  void heard(const QString& line);

  Setup setup_;
  std::unique_ptr<QProcess> process_;
  QByteArray pending_;
  QStringList said_;
  bool ready_ = false;
  bool online_ = false;
  bool reportDone_ = false;
  QStringList reportRows_;
  QSet<QString> stored_, delivered_, failed_;
  QString resendAnswer_;
};
