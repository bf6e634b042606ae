#pragma once
// A person's profile in résumé form, with its JSON mapping. Offered as a model class; nothing in
// the client creates one yet.

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class VQUserObject;

class resumeBaseData {
 public:
  resumeBaseData() = default;
  ~resumeBaseData();
  resumeBaseData(const resumeBaseData&) = default;
  resumeBaseData& operator=(const resumeBaseData&) = default;

  bool sex = false;      // "s"
  bool marital = false;  // "m"
  int countryId = 0, provinceId = 0, cityId = 0, areaId = 0;
  int homeCityId = 0;
  int workexpId = 0;  // "w"
  int diplomaId = 0;  // "d"
  int jobStatus = 0;  // "j"
  int salaryId = 0;   // "salary"
  double birthday = 0;  // "b", seconds since 1970
  QString idNumber, email, evaluate, telephone, location, name;

  void getDataFromDict(const QJsonObject& d);
  // Every number key (birthday in whole seconds, the flags as 0 or 1) and the texts present.
  QVariantMap setDataToDict() const;
  void copyFromUser(const VQUserObject& user);
};
