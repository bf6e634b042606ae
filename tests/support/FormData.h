#pragma once
// Decoding of request bodies as the fake API receives them: application/x-www-form-urlencoded
// fields and multipart/form-data parts.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct FormPart {
  QString name;         // the part's field name
  QString fileName;     // empty for a plain field
  QString contentType;  // empty when the part names none
  QByteArray data;
};

namespace FormData {
// "a=1&b=x%20y" in order; '+' is a space.
QList<QPair<QString, QString>> parseUrlEncoded(const QByteArray& body);
// The boundary parameter of a multipart Content-Type, unquoted; empty when there is none.
QByteArray boundaryOf(const QByteArray& contentType);
// False on a body that does not follow the boundary structure.
bool parseMultipart(const QByteArray& body, const QByteArray& boundary, QList<FormPart>* parts);
}  // namespace FormData
