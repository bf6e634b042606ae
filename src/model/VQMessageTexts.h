#pragma once
// The texts shown for a message, in the current language: its line in the conversation list, the
// tips that stand for room-control events, call signals, relation changes and group files.

#include <QString>

class VQMessageObject;

class VQMessageTexts {
 public:
  // A body can be megabytes of one unbroken run or of combining marks: what is laid out or named
  // of it is bounded, while the whole text stays stored and copied. A bubble lays out at most
  // kLaidOutLength characters; a summary line, a tip's name and an accessible name at most
  // kSummaryLength.
  static constexpr int kLaidOutLength = 4000;
  static constexpr int kSummaryLength = 200;
  // Marks stacked on one character beyond this many are not drawn: no script needs more, and a
  // cluster of thousands costs the shaper seconds.
  static constexpr int kMarksInARow = 16;
  // text cut to at most maxLength characters, never inside a surrogate pair, with "…" where
  // something was cut; marks beyond kMarksInARow in a row are left out. Linear in what it reads.
  static QString bounded(const QString& text, int maxLength);
  // "[Picture]"-style names for media, the content otherwise; in a room prefixed "name:"; at most
  // kSummaryLength characters.
  static QString lastContent(const VQMessageObject& m);
  // The tip of a room-control event (901-915; "" for the codes without text).
  static QString roomControlText(const VQMessageObject& m);
  // The text a call signal or meeting invite shows instead of its content (100-120), or a null
  // QString for the codes that keep their content.
  static QString callText(const VQMessageObject& m);
  // The text of a relation-change tip for peerId ("" for a status without text).
  static QString friendStatusText(const QString& peerId, int status);
  // The text of a group-file tip (401-403; "" for other types).
  static QString groupFileText(const VQMessageObject& m);
};
