#pragma once
// One image of the viewer's list: the image's address as text (an image message's content).

#include <QString>
#include <QVariantMap>

struct ZRQuickLookItem {
  QString FilePath;

  static ZRQuickLookItem withPath(const QString& path) { return ZRQuickLookItem{path}; }
  // From the dictionary form {"FilePath": text}.
  static ZRQuickLookItem fromDictionary(const QVariantMap& map) {
    return ZRQuickLookItem{map.value(QStringLiteral("FilePath")).toString()};
  }
  bool operator==(const ZRQuickLookItem& other) const { return FilePath == other.FilePath; }
};
