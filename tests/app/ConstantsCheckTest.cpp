// The client with a constant.db that cannot serve: the real program is started on a missing or
// damaged copy and must stop with a message that names the file, never reaching a screen that
// would show localisation keys for its texts.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <functional>

#include "VQConstant.h"

namespace {
// Reads the intact database that the damaged copies are made from. A function that returns a value
// cannot use ASSERT, so a failed open is recorded and the caller gets an empty array.
QByteArray builtConstants() {
  QFile file(qEnvironmentVariable("VQ_CONSTANT_DB"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  return file.readAll();
}

// The QFile is flushed and closed when this returns, so the caller can open the path at once. A
// failed ASSERT leaves just this helper, not the test that called it.
void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

struct Damage {
  const char* name;
  std::function<void(const QString& path)> make;  // leaves the damaged copy at path
};

const Damage kDamages[] = {
    {"missing", [](const QString&) {}},
    {"zero length", [](const QString& path) { write(path, QByteArray()); }},
    {"header overwritten",
     [](const QString& path) {
       QByteArray bytes = builtConstants();
       // An SQLite file begins with a header of 100 bytes. Replacing it with as many other bytes
       // keeps the size and the pages behind it, so neither gives the damage away.
       bytes.replace(0, 100, QByteArray(100, '\x5a'));
       write(path, bytes);
     }},
    {"truncated", [](const QString& path) { write(path, builtConstants().left(builtConstants().size() / 3)); }},
    {"texts gone",
     [](const QString& path) {
       // The copy stays a valid database with its lang table, now without rows: opening it
       // succeeds, and the damage shows only when the contents are looked at.
       write(path, builtConstants());
       SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
       db.exec("DELETE FROM lang");
     }},
};
}  // namespace

// The counterpart of the next test: a check that rejected every file would pass there but fail
// here.
TEST(ConstantsCheck, TheBuiltFileServes) {
  EXPECT_TRUE(VQConstant::databaseProblem(qEnvironmentVariable("VQ_CONSTANT_DB")).isNull());
}

TEST(ConstantsCheck, AMissingOrDamagedFileIsNamedAndTheClientStopsBeforeAnyScreen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    // Each damage gets its own file, so nothing is left over from the row before: "zero length"
    // becomes constant-zero-length.db.
    const QString path = dir.filePath(QStringLiteral("constant-%1.db").arg(QString::fromLatin1(d.name).replace(' ', '-')));
    d.make(path);
    const QString problem = VQConstant::databaseProblem(path);
    EXPECT_FALSE(problem.isNull());
    EXPECT_TRUE(problem.contains(path)) << problem.toStdString();

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable changes for the child alone. This process keeps pointing at the built file,
    // which builtConstants() reads again for later rows.
    env.insert(QStringLiteral("VQ_CONSTANT_DB"), path);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(VQ_CLIENT_BINARY), QStringList());
    ASSERT_TRUE(client.waitForStarted());
    const bool finished = client.waitForFinished(60000);
    const QString output = QString::fromUtf8(client.readAll());
    // A client that hangs is killed before the ASSERT below leaves the test, and its output is
    // read first so that the failure can show it.
    if (!finished) client.kill();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 2 tells a deliberate stop from a crash and from an ordinary end.
    EXPECT_EQ(client.exitCode(), 2) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("VQ Chat cannot start"))) << output.toStdString();
    EXPECT_TRUE(output.contains(path)) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("SQL错误"))) << output.toStdString();
  }
}
