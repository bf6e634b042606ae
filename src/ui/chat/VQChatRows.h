#pragma once
// The row factory of the transcript: the row kind of each message type, a new row of a kind, and
// a row's height, which comes from the kind's class without making a row.

#include <QString>
#include <QWidget>

#include "VQMessageObject.h"

class VQBaseChatCell;

namespace VQChatRows {
enum class Kind { Plain, Text, Image, Voice, Video, Card, File, Remind, AVCall };

Kind kindOf(int type);
// The kind's reuse identifier (its class name); empty for the plain row.
QString identifierOf(Kind kind);
VQBaseChatCell* make(Kind kind, QWidget* parent);
// The row height for the message in a transcript of that width; 0.1 for types without a kind.
double heightOf(double tableWidth, const VQMessageObject& msg);
// Fills a row in the transcript's order.
void fill(VQBaseChatCell* cell, QObject* delegate, int index, const VQMessagePtr& msg);
}  // namespace VQChatRows
