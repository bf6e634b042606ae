#pragma once
// One request as the fake API recorded it.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "FormData.h"

struct FakeApiRequest {
  QString method;  // "POST", "GET", ...
  // Which of the fake's addresses it came to: "api" (apiUrl), "upload" (uploadUrl), "media"
  // (downloadUrl / downloadAvatarUrl), or empty for an address under none of them.
  QString base;
  QString path;   // below its base, percent-decoded: "user/login", "upload/UploadServlet", "avatar/o/1/10001.jpg"
  QString query;  // the raw query text, without "?"
  QList<QPair<QString, QString>> fields;  // form fields in order: the urlencoded body, or the plain multipart parts
  QList<FormPart> parts;                  // every multipart part, plain fields included
  QList<QPair<QByteArray, QByteArray>> headers;  // (lower-case name, value)
  QByteArray body;
  int status = 0;  // the HTTP status it was answered with; 0 while unanswered (held, delayed, dropped)

  QString field(const QString& name) const;  // the first value; a null QString when absent
  bool hasField(const QString& name) const;
  QStringList fieldNames() const;
  QString queryItem(const QString& name) const;
  QByteArray header(const QByteArray& lowerCaseName) const;
  const FormPart* filePart() const;  // the first part with a file name, or nullptr
};
