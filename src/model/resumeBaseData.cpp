/*
 * Converts a profile between JSON, a variant map and a signed-in or other user's record. Reading
 * and writing use the same keys, several of them single letters, so a key changed on one side must
 * change on the other. Absent numbers and flags turn into 0 or false on reading, and are then
 * written out as such.
 */
#include "resumeBaseData.h"

#include <QDebug>

#include "VQJsonValue.h"
#include "VQNumber.h"
#include "VQRow.h"
#include "VQUserObject.h"

// Copies log a line too when they are destroyed, so the count of lines follows objects, not
// profiles.
resumeBaseData::~resumeBaseData() { qDebug().noquote() << "resumeBaseData.dealloc"; }

void resumeBaseData::getDataFromDict(const QJsonObject& d) {
  using namespace VQJsonValue;
  // An absent key resets the field to 0 instead of keeping its earlier value, so a reused object
  // carries no old number over.
  auto number = [&d](const char* key) { return int32(d, QString::fromLatin1(key)).value_or(0); };
  sex = flag(d, QStringLiteral("s")).value_or(false);
  marital = flag(d, QStringLiteral("m")).value_or(false);
  countryId = number("countryId");
  provinceId = number("provinceId");
  cityId = number("cityId");
  areaId = number("areaId");
  homeCityId = number("homeCityId");
  workexpId = number("w");
  diplomaId = number("d");
  jobStatus = number("j");
  salaryId = number("salary");
  birthday = double(int64(d, QStringLiteral("b")).value_or(0));
  idNumber = text(d, QStringLiteral("idNumber"));
  email = text(d, QStringLiteral("email"));
  evaluate = text(d, QStringLiteral("evaluate"));
  telephone = text(d, QStringLiteral("telephone"));
  location = text(d, QStringLiteral("location"));
  name = text(d, QStringLiteral("name"));
}

// Numbers go in unconditionally, so an unset city is sent as 0; texts pass through insertPresent,
// which decides on leaving them out.
QVariantMap resumeBaseData::setDataToDict() const {
  QVariantMap d{{QStringLiteral("countryId"), countryId},   {QStringLiteral("provinceId"), provinceId},
                {QStringLiteral("cityId"), cityId},         {QStringLiteral("areaId"), areaId},
                {QStringLiteral("homeCityId"), homeCityId}, {QStringLiteral("salary"), salaryId},
                {QStringLiteral("w"), workexpId},           {QStringLiteral("j"), jobStatus},
                {QStringLiteral("d"), diplomaId},           {QStringLiteral("b"), VQNumber::toInt64(birthday)},
                {QStringLiteral("s"), sex ? 1 : 0},         {QStringLiteral("m"), marital ? 1 : 0}};
  // Captures the map by reference, so the calls below fill the map that is returned.
  auto put = [&d](const char* key, const QString& v) { VQRow::insertPresent(d, QString::fromLatin1(key), v); };
  put("name", name);
  put("idNumber", idNumber);
  put("email", email);
  put("evaluate", evaluate);
  put("telephone", telephone);
  put("location", location);
  return d;
}

// Overwrites just the fields assigned here; the others, such as email, homeCityId and salaryId,
// keep what they held. An unset optional becomes 0.
void resumeBaseData::copyFromUser(const VQUserObject& u) {
  telephone = u.telephone;
  name = u.userNickname;
  birthday = u.birthday.value_or(0);
  // The user's sex is an optional number: unset and 0 give false, other values give true.
  sex = u.sex.value_or(0) != 0;
  countryId = u.countryId.value_or(0);
  provinceId = u.provinceId.value_or(0);
  cityId = u.cityId.value_or(0);
  areaId = u.areaId.value_or(0);
}
