/*
 * Turns the emoji table into parallel lists plus a hash from English tag to row, and loads face
 * pictures from the built-in resources. One shared list is built on first use and dropped by a
 * reset hook, while the pictures sit in a cache of their own that outlives it.
 */
#include "VQFaceList.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include "VQConstant.h"
#include "VQResetHooks.h"

// Q_INIT_RESOURCE does not work inside a namespace, so this function stays at global scope.
static void registerFaceResources() { Q_INIT_RESOURCE(faces); }

namespace {
std::shared_ptr<const VQFaceList>& sharedSlot() {
  static std::shared_ptr<const VQFaceList> list;
  static bool hooked = (VQResetHooks::add([] { list.reset(); }), true);
  Q_UNUSED(hooked);
  return list;
}
}  // namespace

VQFaceList::VQFaceList(const QList<QVariantMap>& rows, const QString& firstLanguage)
    : chineseFirst_(firstLanguage.contains(QStringLiteral("zh-"))) {
  for (const QVariantMap& row : rows) {
    const QString tag = QStringLiteral("[%1]").arg(row.value(QStringLiteral("english")).toString());
    // The size is read before this row is appended, so it is the row's own index. If rows 3 and 7
    // share a tag, the tag leads to 3, yet row 7 still fills its place in the lists.
    if (!index_.contains(tag)) index_.insert(tag, int(imageArray_.size()));
    imageArray_ << row.value(QStringLiteral("filename")).toString();
    shortNameArrayE_ << tag;
    shortNameArrayC_ << QStringLiteral("[%1]").arg(row.value(QStringLiteral("chinese")).toString());
  }
}

const VQFaceList& VQFaceList::shared() {
  auto& slot = sharedSlot();
  if (!slot) {
    slot = std::make_shared<VQFaceList>(VQConstant::sharedInstance().emojiArray(),
                                        QLocale::system().uiLanguages().value(0));
  }
  // The reference lasts only until the list is replaced or reset, so fetch it anew rather than
  // keep it.
  return *slot;
}

void VQFaceList::setShared(std::shared_ptr<const VQFaceList> list) { sharedSlot() = std::move(list); }

QImage VQFaceList::imageAt(int index) const {
  if (index < 0 || index >= count()) return QImage();
  return pictureNamed(imageArray_.at(index));
}

QImage VQFaceList::pictureNamed(const QString& fileName) {
  static bool registered = (registerFaceResources(), true);
  Q_UNUSED(registered);
  static QHash<QString, QImage> pictures;
  // A file name from the table is a plain name; nothing may reach outside the face folder.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+\\.png$"));
  if (!plain.match(fileName).hasMatch()) return QImage();
  auto it = pictures.find(fileName);
  if (it == pictures.end()) {
    const QString path = QStringLiteral(":/faces/") + fileName;
    // A picture that does not exist is remembered as a null image, so it is looked up only once.
    it = pictures.insert(fileName, QFile::exists(path) ? QImage(path) : QImage());
  }
  return it.value();
}
