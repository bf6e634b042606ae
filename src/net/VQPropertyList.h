#pragma once
// The XML property-list files of the client's documents folder: the saved server list (an array of
// texts) and the record of server notices (a dictionary of texts). Only texts are read; any other
// value kind in the file makes it count as unreadable.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class VQPropertyList {
 public:
  // The array of texts at the top of the file, or nothing when it is missing or unreadable.
  static std::optional<QStringList> readArray(const QString& path);
  // The dictionary of texts at the top of the file, or nothing when it is missing or unreadable.
  static std::optional<QVariantMap> readDictionary(const QString& path);
  // Writes a dictionary of texts atomically (a crash leaves the old file); false when it failed.
  static bool writeDictionary(const QString& path, const QVariantMap& dictionary);
};
