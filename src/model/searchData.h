#pragma once
// The criteria of a user search. The search screen fills name and sets sex to -1 (any); the
// nearby-user request sends name, the ages and sex (only when it is not -1). The area ids and
// showTime are carried and never read.

#include <QString>

class searchData {
 public:
  QString name;  // the nickname to look for
  int sex = 0;   // -1 for any
  int minAge = 0;
  int maxAge = 0;
  int countryId = 0, provinceId = 0, cityId = 0, areaId = 0;
  int showTime = 0;
};
