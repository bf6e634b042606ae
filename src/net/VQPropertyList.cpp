/*
 * Streams small XML property lists in both directions without building a document tree. Both
 * readers first pass through openTopValue, then take each value with readString and give up at the
 * first element of another kind, so a caller gets a complete container or none. The writer
 * produces the key and string pairs that readDictionary accepts.
 */
#include "VQPropertyList.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// Opens the file and moves the reader onto the first element inside <plist>.
bool openTopValue(QFile& file, QXmlStreamReader& xml) {
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The reader keeps only a pointer to the file, so the caller owns both and the file must stay
  // alive while reading goes on.
  xml.setDevice(&file);
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist")) return false;
  return xml.readNextStartElement();
}

// Reads the <string> element the reader stands on; false for any other element.
bool readString(QXmlStreamReader& xml, QString& out) {
  if (xml.name() != QLatin1String("string")) return false;
  // Leaves the reader on the closing tag, from which the callers' loops go on. A child element
  // inside the text raises an error, caught below.
  out = xml.readElementText();
  return !xml.hasError();
}
}  // namespace

std::optional<QStringList> VQPropertyList::readArray(const QString& path) {
  QFile file(path);
  QXmlStreamReader xml;
  if (!openTopValue(file, xml) || xml.name() != QLatin1String("array")) return std::nullopt;
  QStringList items;
  while (xml.readNextStartElement()) {
    QString text;
    if (!readString(xml, text)) return std::nullopt;
    items << text;
  }
  // The loop ends on broken XML just as it does on the closing tag; only the error state tells the
  // two apart.
  if (xml.hasError()) return std::nullopt;
  return items;
}

std::optional<QVariantMap> VQPropertyList::readDictionary(const QString& path) {
  QFile file(path);
  QXmlStreamReader xml;
  if (!openTopValue(file, xml) || xml.name() != QLatin1String("dict")) return std::nullopt;
  QVariantMap map;
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("key")) return std::nullopt;
    const QString key = xml.readElementText();
    QString value;
    if (!xml.readNextStartElement() || !readString(xml, value)) return std::nullopt;
    // A repeated key keeps its last value.
    map.insert(key, value);
  }
  if (xml.hasError()) return std::nullopt;
  return map;
}

bool VQPropertyList::writeDictionary(const QString& path, const QVariantMap& dictionary) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeDTD(QStringLiteral(
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
  xml.writeStartElement(QStringLiteral("plist"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  xml.writeStartElement(QStringLiteral("dict"));
  for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
    xml.writeTextElement(QStringLiteral("key"), it.key());
    // Values are written as text, so the number 5 reads back as the string "5".
    xml.writeTextElement(QStringLiteral("string"), it.value().toString());
  }
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndDocument();
  return !xml.hasError() && file.commit();
}
