/*
 * Looks things up in a recorded request, scanning its lists in order so that the first of several
 * equal names wins.
 */
#include "FakeApiRequest.h"

#include <QUrlQuery>

QString FakeApiRequest::field(const QString& name) const {
  for (const auto& f : fields) {
    // A field sent without a value may hold a null string; it comes back as empty text, because
    // hasField() takes null to mean absent.
    if (f.first == name) return f.second.isNull() ? QStringLiteral("") : f.second;
  }
  return {};
}

bool FakeApiRequest::hasField(const QString& name) const { return !field(name).isNull(); }

QStringList FakeApiRequest::fieldNames() const {
  QStringList names;
  for (const auto& f : fields) names << f.first;
  return names;
}

QString FakeApiRequest::queryItem(const QString& name) const {
  const QUrlQuery q(query);
  return q.hasQueryItem(name) ? q.queryItemValue(name, QUrl::FullyDecoded) : QString();
}

QByteArray FakeApiRequest::header(const QByteArray& lowerCaseName) const {
  for (const auto& h : headers) {
    if (h.first == lowerCaseName) return h.second;
  }
  return {};
}

const FormPart* FakeApiRequest::filePart() const {
  for (const FormPart& part : parts) {
    if (!part.fileName.isEmpty()) return &part;
  }
  return nullptr;
}
