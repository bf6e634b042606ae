#pragma once
// The reader of constant.db, the read-only SQLite file that ships beside the client: the texts of
// every localisation key in each language, the faces of the face panel, and dialling-code, area
// and option lists. The language is chosen once, when the reader is made: the user default
// "kLocalLanguage", else the system's first preferred language.
//
// Column names never come from a setting: every statement names only columns of a fixed list
// (zh, big5, en, malay, th, name), so whatever "kLocalLanguage" holds cannot change a statement.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace SQLite {
class Database;
}

class VQConstant {
 public:
  // A face: "filename" (the picture), "english" (the name its tag is made of), "chinese".
  using FaceEntry = QVariantMap;
  // A dialling code: "id", "enName", "country" (Chinese name), "prefix", "price", "big5".
  using TelAreaEntry = QVariantMap;
  using IdNames = QMap<int, QString>;

  // The reader of the whole run (the application delegate's vqConstant), made on first use.
  // Tests get a new one after each test, chosen with that test's defaults.
  static VQConstant& sharedInstance();
  // sharedInstance().LocalizedWithStr(key): the way every layer obtains a text.
  static QString L(const QString& key);

  // Where constant.db is looked for: the file named by VQ_CONSTANT_DB when set, else beside the
  // application binary, else <prefix>/share/vqchat/ (next to the binary's folder, then the
  // configured install prefix). The first that exists wins; the beside-the-binary path when none.
  static QString defaultDatabasePath();

  // What keeps the file at path from serving the client, for people (in English, since the texts
  // themselves are what is missing): the file is missing, cannot be opened as a database, fails
  // SQLite's quick check, or has no texts or faces. Null when it serves.
  static QString databaseProblem(const QString& path);

  // databasePath empty: defaultDatabasePath(). systemLanguage answers "zh", "big5" or "en" when
  // "kLocalLanguage" is absent; empty: VQMyTools::getCurrentSysLanguage.
  explicit VQConstant(const QString& databasePath = QString(),
                      std::function<QString()> systemLanguage = {});
  ~VQConstant();
  VQConstant(const VQConstant&) = delete;
  VQConstant& operator=(const VQConstant&) = delete;

  // The text of key in the current language; a key without text gives the key followed by
  // "SQL错误". Never reads the file.
  QString LocalizedWithStr(const QString& key) const;
  // The faces in "sort" order, read from the file on every call; empty when there are none.
  QList<FaceEntry> emojiArray();
  // The language code chosen at creation: normally "zh", "big5", "en", "malay" or "th", but any
  // code set in "kLocalLanguage" is kept as it is (its texts then come from "en").
  QString sysLanguage() const { return sysLanguage_; }
  QString databasePath() const { return path_; }

  // Chooses the language again and reloads the texts and lists (cleared first).
  void resetlocalized();

  // --- Lists loaded at creation; offered, nothing else in the client reads them ---
  const QMap<QString, QString>& localized() const { return localized_; }
  const QList<TelAreaEntry>& telArea() const { return telArea_; }
  const IdNames& country() const { return country_; }
  const IdNames& province() const { return province_; }  // never filled
  const IdNames& city() const { return city_; }
  const QMap<QString, int>& cityN() const { return cityN_; }
  const IdNames& diploma() const { return diploma_.map; }
  const IdNames& workexp() const { return workexp_.map; }
  const IdNames& salary() const { return salary_.map; }
  const IdNames& nature() const { return nature_.map; }
  const IdNames& scale() const { return scale_.map; }
  const IdNames& cometime() const { return cometime_.map; }
  const IdNames& worktype() const { return worktype_.map; }
  const IdNames& industry() const { return industry_.map; }
  const IdNames& function() const { return function_.map; }
  const IdNames& major() const { return major_.map; }
  const QStringList& country_name() const { return country_names_; }
  const QList<int>& country_value() const { return country_values_; }
  const QStringList& province_name() const { return province_names_; }
  const QList<int>& province_value() const { return province_values_; }
  const QStringList& diploma_name() const { return diploma_.names; }
  const QList<int>& diploma_value() const { return diploma_.values; }
  const QStringList& workexp_name() const { return workexp_.names; }
  const QList<int>& workexp_value() const { return workexp_.values; }
  const QStringList& salary_name() const { return salary_.names; }
  const QList<int>& salary_value() const { return salary_.values; }
  const QStringList& nature_name() const { return nature_.names; }
  const QList<int>& nature_value() const { return nature_.values; }
  const QStringList& scale_name() const { return scale_.names; }
  const QList<int>& scale_value() const { return scale_.values; }
  const QStringList& cometime_name() const { return cometime_.names; }
  const QList<int>& cometime_value() const { return cometime_.values; }
  const QStringList& worktype_name() const { return worktype_.names; }
  const QList<int>& worktype_value() const { return worktype_.values; }
  const QStringList& industry_name() const { return industry_.names; }
  const QList<int>& industry_value() const { return industry_.values; }
  const QStringList& function_name() const { return function_.names; }
  const QList<int>& function_value() const { return function_.values; }
  const QStringList& major_name() const { return major_.names; }
  const QList<int>& major_value() const { return major_.values; }

  // --- List operations (tb_constants, tb_areas, SMS_country) ---
  // One-level option lists and option trees, appended to their arrays and maps.
  void getDiploma();
  void getWorkExp();
  void getSalary();
  void getNature();
  void getScale();
  void getComeTime();
  void getWorkType();
  void getIndustry();
  void getFunction();
  void getMajor();
  // Depth first below parentId, every node before its children; returns id to name of the tree.
  IdNames getTree(int parentId, QStringList& names, QList<int>& values);
  // One level below parentId into names and values, no map.
  void getNameValues(int parentId, QStringList& names, QList<int>& values);

  void getTelArea();   // telArea, by prefix for Chinese, else by English name
  void getCountrys();  // country with country_name / country_value, names in the language
  void getCity();      // city: id to name over all areas
  void getCity2();     // cityN: name to id over all areas
  IdNames getProvince(int parentId);  // refills province_name / province_value
  IdNames getCity(int parentId);
  IdNames getArea(int parentId);      // names in the current language
  // The id (as text) of the last area named name, ignoring case; failing that, of the last area
  // whose name contains the part of name before the first of "县区市". "" when none; null for null.
  QString getCityID(const QString& name);
  // The parent id as text; "" when the area is missing; null for an id of 0 or less.
  QString getParentWithCityId(int cityId);
  // "a-b-c", leaving out a missing part and a part equal to the one before it.
  static QString getAddress(const QString& country, const QString& city, const QString& area);
  QString getAddressForInt(int countryId, int cityId, int areaId) const;
  // Ids as numbers; an invalid QVariant is a missing id.
  QString getAddressForNumber(const QVariant& countryId, const QVariant& cityId,
                              const QVariant& areaId) const;
  // Dialling codes whose Chinese, English or Traditional name contains text.
  QList<TelAreaEntry> getSearchTelAreaWithName(const QString& text);
  static QList<int> getSortKeys(const IdNames& map);
  static QStringList getSortValues(const IdNames& map);
  static QString formatId(const QString& id) { return id; }

 private:
  struct OptionList {
    QStringList names;
    QList<int> values;
    IdNames map;
  };
  SQLite::Database* db();
  void closeDb();
  void chooseLanguage();
  void clearLists();
  void getData();
  void loadTexts();
  void loadOneLevel(int parentId, OptionList& list);
  void loadTree(int parentId, OptionList& list);
  IdNames areaMap(const QString& sql, const QString& column, const QVariantList& binds = {});

  QString path_;
  std::function<QString()> systemLanguage_;
  std::unique_ptr<SQLite::Database> db_;
  QString sysLanguage_;
  QString column_;  // always one of zh, big5, en, malay, th

  QMap<QString, QString> localized_;
  QList<TelAreaEntry> telArea_;
  IdNames country_, province_, city_;
  QMap<QString, int> cityN_;
  QStringList country_names_, province_names_;
  QList<int> country_values_, province_values_;
  OptionList diploma_, workexp_, salary_, nature_, scale_, cometime_, worktype_, industry_,
      function_, major_;
};
