#include "EmojiTextAttachment.h"

#include <QTextBlock>
#include <QTextFragment>
#include <QUrl>

#include "VQFaceList.h"

void EmojiTextAttachment::insert(QTextCursor& cursor, const QString& pictureName, const QString& emojiTag) {
  QTextDocument* doc = cursor.document();
  const QString url = QStringLiteral("face:") + pictureName;
  if (!doc->resource(QTextDocument::ImageResource, QUrl(url)).isValid())
    doc->addResource(QTextDocument::ImageResource, QUrl(url), VQFaceList::pictureNamed(pictureName));
  QTextImageFormat image;
  image.setName(url);
  image.setWidth(kSize);
  image.setHeight(kSize);
  // The face hangs below the baseline, down to the bottom of the line.
  image.setVerticalAlignment(QTextCharFormat::AlignBottom);
  image.setProperty(kEmojiTagProperty, emojiTag);
  cursor.insertImage(image);
}

QString EmojiTextAttachment::emojiTag(const QTextFormat& format) {
  if (!format.isImageFormat() || !format.hasProperty(kEmojiTagProperty)) return QString();
  return format.stringProperty(kEmojiTagProperty);
}

QString EmojiTextAttachment::getPlainString(const QTextDocument& document) {
  QString out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin()) out += QLatin1Char('\n');
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QString tag = emojiTag(fragment.charFormat());
      if (tag.isNull()) {
        // Shift+Return puts a line separator (U+2028) into the field; peers break lines on "\n".
        out += fragment.text().replace(QChar::LineSeparator, QLatin1Char('\n'));
      } else {
        // One fragment may hold several faces of the same format side by side.
        for (int i = 0; i < fragment.length(); ++i) out += tag;
      }
    }
  }
  return out;
}
