#pragma once
// A face inserted into the composer: a 20 x 20 picture in the composer's text that remembers the
// face's tag, so that the text goes out with the tag where the picture stands (getPlainString).

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

class EmojiTextAttachment {
 public:
  static constexpr int kSize = 20;
  // The text format property that holds the tag.
  static constexpr int kEmojiTagProperty = QTextFormat::UserProperty + 1;

  // Inserts the face at the cursor (replacing its selection): picture and tag.
  static void insert(QTextCursor& cursor, const QString& pictureName, const QString& emojiTag);
  // The tag of the face a format draws; null for anything else.
  static QString emojiTag(const QTextFormat& format);
  // The document's text with every face written as its tag; any other picture stays U+FFFC.
  static QString getPlainString(const QTextDocument& document);
};
