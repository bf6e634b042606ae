#pragma once
// What every fuzz target stands on: one QCoreApplication for the run, the client's folders in a
// fresh temporary folder (never the user's home), the built constant.db, and a signed-in user
// whose database a target can put back to a saved state before each input.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace FuzzEnv {

// The signed-in user of every target.
inline const QString kMe = QStringLiteral("20000001");

// Once, from LLVMFuzzerInitialize: the application object and the temporary folders.
void start(int* argc, char*** argv);

// The application's data folder of this run: every file the client writes must stay inside.
QString home();

// kMe signed in (user defaults) with its database open.
void signIn();

// Keeps the database as it is now; restoreDatabase() puts it back, with every process-wide
// cache of the user's folders dropped, and signs kMe in again.
void saveDatabase();
void restoreDatabase();

// How many files and folders lie below the run's temporary folder now. A run is millions of
// inputs: what one input makes on disk is gone when it ends, or the disk fills.
int filesBelowRoot();

// Removes every file and folder below the application's data folder that was not there when
// start() returned or when keepFiles() was last called.
void keepFiles();
void removeNewFiles();

// The input as UTF-8 text (invalid sequences become replacement characters, as Qt reads them).
QString text(const uint8_t* data, size_t size);

}  // namespace FuzzEnv

// A failed check of a target: prints what and aborts, so libFuzzer keeps the input.
[[noreturn]] void fuzzFail(const QString& what);
#define FUZZ_CHECK(condition, what) \
  do {                              \
    if (!(condition)) fuzzFail(what); \
  } while (0)
