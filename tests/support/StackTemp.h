#pragma once
// Temporary folders of the service stack: below VQ_TEST_TMP when set (the build tree's folder during
// tests), else below the system's temporary folder; removed when the returned object goes.

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace StackTemp {
std::unique_ptr<QTemporaryDir> newDir(const QString& purpose);
}
