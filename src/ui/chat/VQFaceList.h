#pragma once
// The faces the client knows, in the order of the emoji table of constant.db. A face travels in
// message text as its tag, "[" + English name + "]"; the English tags are the ones inserted,
// sent and recognised whatever the language, the Chinese ones are only offered for display.
//
// Entry i of every list belongs to row i of the table. A tag names the first row whose English
// tag equals it exactly (case and blanks count).

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class VQFaceList {
 public:
  // Rows with the keys "filename", "english" and "chinese", as VQConstant::emojiArray() gives
  // them; firstLanguage is the first preferred language of the system ("zh-CN", "en-US", ...).
  VQFaceList(const QList<QVariantMap>& rows, const QString& firstLanguage);

  // The list of the run, built from the constants reader on first use (the face panel and the
  // emoji text view share it).
  static const VQFaceList& shared();
  // Replaces the shared list (null: build it again on next use).
  static void setShared(std::shared_ptr<const VQFaceList> list);

  const QStringList& imageArray() const { return imageArray_; }
  const QStringList& shortNameArrayE() const { return shortNameArrayE_; }
  const QStringList& shortNameArrayC() const { return shortNameArrayC_; }
  // The Chinese tags when the first language contains "zh-", else the English ones.
  const QStringList& shortNameArray() const { return chineseFirst_ ? shortNameArrayC_ : shortNameArrayE_; }
  int count() const { return int(imageArray_.size()); }

  // The index of the face the text is the tag of, -1 when it is none.
  int indexOfTag(const QString& tag) const { return index_.value(tag, -1); }
  // The face's picture, null when the index is out of range or the picture is not shipped.
  QImage imageAt(int index) const;
  // A shipped face picture by its file name ("f000.png"); null for any other name.
  static QImage pictureNamed(const QString& fileName);

 private:
  QStringList imageArray_;
  QStringList shortNameArrayE_;
  QStringList shortNameArrayC_;
  QHash<QString, int> index_;
  bool chineseFirst_ = false;
};
