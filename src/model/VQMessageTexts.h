#pragma once
// The texts shown for a message, in the current language: its line in the conversation list, the
// tips that stand for room-control events, call signals, relation changes and group files.

#include <QString>

class VQMessageObject;

class VQMessageTexts {
 public:
  // "[Picture]"-style names for media, the content otherwise; in a room prefixed "name:".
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
