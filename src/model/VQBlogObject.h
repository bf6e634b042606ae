#pragma once
// A blog notice of a contact, kept in table "friend_blog" (no key: a notice may be stored twice).

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class VQMessageObject;
class VQBlogObject;
using VQBlogPtr = std::shared_ptr<VQBlogObject>;

class VQBlogObject {
 public:
  static VQBlogPtr sharedInstance();

  QString userId;              // the contact who posted
  QString msgId;               // the notice's id
  std::optional<double> time;  // seconds since 1970

  void fromObject(const VQMessageObject& message);
  // Stamps time with now and stores the record; the result of the INSERT.
  bool insert();
  bool update() { return true; }  // rows are never rewritten
  bool deleteBlog();              // the rows with this userId and msgId
  bool deleteAllMsg(const QString& ignored = QString());  // every row of this userId
  // Page of 20, newest first; empty past the end.
  std::vector<VQBlogPtr> getBlogIds(int page) const;
  static void fromDataset(VQBlogObject& target, const QVariantMap& row);
  // "userId", "msgId" and "time", each only when present.
  QVariantMap toDictionary() const;
  void fromDictionary(const QVariantMap&, const QVariantMap&) {}
};
