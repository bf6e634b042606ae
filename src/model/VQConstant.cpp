/*
 * Serves interface texts, option lists, dialling codes and areas from a read-only SQLite file. The
 * constructor and resetlocalized() pick the language column and then run getData(), which fills
 * the members; texts and address names are later answered from memory, while searches and the
 * lower area levels query the file through db(). The shared instance is built on first use and
 * destroyed by a reset hook, so a reference to it must not be kept across a reset.
 */
#include "VQConstant.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "VQMyTools.h"
#include "VQResetHooks.h"
#include "VQSql.h"
#include "VQUserDefaults.h"

#ifndef VQ_INSTALL_DATADIR
// Applies when the build defines no data directory; it is the last place defaultDatabasePath()
// looks.
#define VQ_INSTALL_DATADIR "/usr/local/share/vqchat"
#endif

namespace {

const QString kFileName = QStringLiteral("constant.db");

// The only column names a statement may carry. Every name that goes into SQL text is looked up
// here, and the literal of this list is what is written, never the caller's string.
const QStringList& columnList() {
  static const QStringList list{QStringLiteral("zh"),    QStringLiteral("big5"),
                                QStringLiteral("en"),    QStringLiteral("malay"),
                                QStringLiteral("th"),    QStringLiteral("name")};
  return list;
}
QString fixedColumn(const QString& wanted) {
  const QStringList& list = columnList();
  const int i = list.indexOf(wanted);
  // An unknown name becomes "en", so the statement still names a column from the list.
  return i >= 0 ? list.at(i) : QStringLiteral("en");
}

// The language's column in lang: "zh", "big5", "malay" and "th" have their own, everything else
// reads "en".
QString languageColumn(const QString& code) {
  static const QStringList own{QStringLiteral("zh"), QStringLiteral("big5"), QStringLiteral("malay"),
                               QStringLiteral("th")};
  return own.contains(code) ? fixedColumn(code) : QStringLiteral("en");
}

// SMS_country has names in zh, big5 and en only.
QString telAreaColumn(const QString& column) {
  return column == QLatin1String("zh") || column == QLatin1String("big5") ? column
                                                                           : QStringLiteral("en");
}

// A static inside a function is constructed on first use, so the slot exists however early the
// first text is asked for, and the reset hook can reach it as well.
std::unique_ptr<VQConstant>& sharedSlot() {
  static std::unique_ptr<VQConstant> slot;
  return slot;
}

}  // namespace

VQConstant& VQConstant::sharedInstance() {
  auto& slot = sharedSlot();
  if (!slot) {
    // The initialiser of this static runs once, so the hook is registered a single time however
    // often the instance is rebuilt.
    static const bool hooked = [] {
      // The texts depend on the defaults of the current user folders.
      VQResetHooks::add([] { sharedSlot().reset(); });
      return true;
    }();
    (void)hooked;
    slot = std::make_unique<VQConstant>();
  }
  return *slot;
}

QString VQConstant::L(const QString& key) { return sharedInstance().LocalizedWithStr(key); }

QString VQConstant::defaultDatabasePath() {
  const QString env = qEnvironmentVariable("VQ_CONSTANT_DB");
  // The environment variable wins without a check that the file exists; databaseProblem() is what
  // reports a bad path.
  if (!env.isEmpty()) return env;
  const QString appDir = QCoreApplication::applicationDirPath();
  const QStringList candidates{
      QDir(appDir).filePath(kFileName),
      QDir(appDir).filePath(QStringLiteral("../share/vqchat/") + kFileName),
      QDir(QStringLiteral(VQ_INSTALL_DATADIR)).filePath(kFileName),
  };
  for (const QString& c : candidates) {
    if (QFileInfo(c).isFile()) return QDir::cleanPath(c);
  }
  // With no file found, the first candidate is still returned, which gives databaseProblem() a
  // path to name.
  return candidates.first();
}

// An empty result means the file passed every check; otherwise the text says what is wrong.
QString VQConstant::databaseProblem(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("%1 is missing (looked for at %2)").arg(kFileName, path);
  if (!info.isFile()) return QStringLiteral("%1 at %2 is not a file").arg(kFileName, path);
  try {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement check(db, "PRAGMA quick_check");
    // An intact database answers with the single row "ok". Otherwise the first row read describes
    // the damage, and no row at all leaves an empty verdict, which is also reported.
    const std::string verdict = check.executeStep() ? check.getColumn(0).getString() : std::string();
    if (verdict != "ok")
      return QStringLiteral("%1 at %2 is damaged: %3").arg(kFileName, path, QString::fromStdString(verdict));
    // An empty file opens as an empty database: the tables must be there and hold rows.
    for (const char* table : {"lang", "emoji"}) {
      // If the table does not exist, preparing this statement throws and the handler below reports
      // the damage.
      SQLite::Statement count(db, std::string("SELECT count(*) FROM ") + table);
      if (!count.executeStep() || count.getColumn(0).getInt64() == 0)
        return QStringLiteral("%1 at %2 is damaged: its table %3 is empty").arg(kFileName, path, QLatin1String(table));
    }
  } catch (const std::exception& e) {
    return QStringLiteral("%1 at %2 is damaged: %3").arg(kFileName, path, QString::fromUtf8(e.what()));
  }
  return QString();
}

VQConstant::VQConstant(const QString& databasePath, std::function<QString()> systemLanguage)
    : path_(databasePath.isEmpty() ? defaultDatabasePath() : databasePath),
      systemLanguage_(systemLanguage ? std::move(systemLanguage) : VQMyTools::getCurrentSysLanguage) {
  // The language comes first: getData() puts column_ into its statements and sorts the dialling
  // codes by sysLanguage_.
  chooseLanguage();
  getData();
}

VQConstant::~VQConstant() { closeDb(); }

SQLite::Database* VQConstant::db() {
  if (db_) {
    // A tiny query tests whether the open connection still answers. If it fails, the connection is
    // closed and opened again below; the result is null when the file is missing or cannot be
    // opened.
    if (VQSql::query(db_.get(), QStringLiteral("SELECT name FROM sqlite_master LIMIT 1"))) {
      return db_.get();
    }
    closeDb();
  }
  if (!QFileInfo(path_).isFile()) return nullptr;
  try {
    db_ = std::make_unique<SQLite::Database>(path_.toStdString(), SQLite::OPEN_READONLY);
  } catch (const std::exception& e) {
    qWarning().noquote() << "open constant database failed:" << e.what();
    db_.reset();
  }
  return db_.get();
}

void VQConstant::closeDb() {
  // VQSql is told while the connection still exists, because after the reset the pointer would
  // refer to a destroyed object.
  if (db_) VQSql::forget(db_.get());
  db_.reset();
}

void VQConstant::chooseLanguage() {
  QString code = VQUserDefaults::standard().stringForKey(VQDefaultsKey::kLocalLanguage);
  // The system language is asked for only when the user has stored no choice.
  if (code.isEmpty()) code = systemLanguage_();
  // The full code is kept beside the narrowed column: "fr" stays "fr" here, while column_ becomes
  // "en".
  sysLanguage_ = code;
  column_ = languageColumn(code);
}

// The loaders mostly append to their lists, so reloading without this step would leave every
// option and country in the arrays twice.
void VQConstant::clearLists() {
  localized_.clear();
  telArea_.clear();
  country_.clear();
  province_.clear();
  city_.clear();
  cityN_.clear();
  country_names_.clear();
  country_values_.clear();
  province_names_.clear();
  province_values_.clear();
  for (OptionList* list : {&diploma_, &workexp_, &salary_, &nature_, &scale_, &cometime_,
                           &worktype_, &industry_, &function_, &major_}) {
    *list = OptionList();
  }
}

void VQConstant::resetlocalized() {
  clearLists();
  chooseLanguage();
  getData();
}

// Provinces are not loaded here, since getProvince() needs the id of a parent.
void VQConstant::getData() {
  getTelArea();
  getCity();
  getCity2();
  getCountrys();
  getDiploma();
  getWorkExp();
  getSalary();
  getNature();
  getScale();
  getComeTime();
  getWorkType();
  getIndustry();
  getFunction();
  getMajor();
  loadTexts();
}

void VQConstant::loadTexts() {
  const auto rows =
      VQSql::query(db(), QStringLiteral("select ios,%1 from lang").arg(fixedColumn(column_)));
  if (!rows) return;
  for (const VQSql::Row& row : *rows) {
    const QVariant key = row.value(QStringLiteral("ios"));
    // The row can be read under column_ because languageColumn() yields only listed names, which
    // fixedColumn() passed into the statement unchanged.
    const QVariant text = row.value(column_);
    // A row without a key or without a text in this language is skipped, so its key later counts
    // as unknown in LocalizedWithStr().
    if (!key.isValid() || !text.isValid()) continue;
    localized_.insert(key.toString(), text.toString());
  }
}

QString VQConstant::LocalizedWithStr(const QString& key) const {
  // Only a null key gives a null text; an empty key is looked up like any other.
  if (key.isNull()) return QString();
  const auto it = localized_.constFind(key);
  if (it != localized_.constEnd()) return it.value();
  // An unknown key comes back with a visible suffix, so a missing text shows on screen together
  // with the key to add.
  return key + QStringLiteral("SQL错误");
}

QList<VQConstant::FaceEntry> VQConstant::emojiArray() {
  QList<FaceEntry> faces;
  const auto rows = VQSql::query(
      db(), QStringLiteral("select filename,english,chinese,sort from emoji order by sort"));
  if (!rows) return faces;
  for (const VQSql::Row& row : *rows) {
    FaceEntry face;
    for (const char* column : {"filename", "english", "chinese"}) {
      const QString name = QString::fromLatin1(column);
      // A missing value turns into an empty text, so each face carries all three names.
      face.insert(name, row.value(name).toString());
    }
    faces.append(face);
  }
  return faces;
}

// --- Option lists ---

void VQConstant::getNameValues(int parentId, QStringList& names, QList<int>& values) {
  // Appends to both lists in step, so names and values at the same index belong to one row.
  // Callers that need only the new rows must remember the old size or pass empty lists.
  const auto rows = VQSql::query(db(), QStringLiteral("select name,id from tb_constants where parent_Id=?"),
                                 {parentId});
  if (!rows) return;
  for (const VQSql::Row& row : *rows) {
    names.append(row.value(QStringLiteral("name")).toString());
    values.append(row.value(QStringLiteral("id")).toInt());
  }
}

void VQConstant::loadOneLevel(int parentId, OptionList& list) {
  // Remembers where the new rows start, so entries already in the list are not mapped again.
  const int first = list.names.size();
  getNameValues(parentId, list.names, list.values);
  for (int i = first; i < list.names.size(); ++i) list.map.insert(list.values.at(i), list.names.at(i));
}

// Walks depth first and places each row before its descendants. If 63 has the children 70 and 80,
// and 70 has the child 71, the arrays receive 70, 71, 80. The returned map holds the ids of all
// levels below parentId.
VQConstant::IdNames VQConstant::getTree(int parentId, QStringList& names, QList<int>& values) {
  IdNames map;
  // Each level is read into lists of its own, because names and values already hold rows of other
  // levels and grow during the recursion.
  QStringList levelNames;
  QList<int> levelValues;
  getNameValues(parentId, levelNames, levelValues);
  for (int i = 0; i < levelNames.size(); ++i) {
    const int id = levelValues.at(i);
    names.append(levelNames.at(i));
    values.append(id);
    map.insert(id, levelNames.at(i));
    // A row that is its own parent would never end.
    if (id == parentId) continue;
    const IdNames below = getTree(id, names, values);
    for (auto it = below.cbegin(); it != below.cend(); ++it) map.insert(it.key(), it.value());
  }
  return map;
}

void VQConstant::loadTree(int parentId, OptionList& list) {
  const IdNames tree = getTree(parentId, list.names, list.values);
  for (auto it = tree.cbegin(); it != tree.cend(); ++it) list.map.insert(it.key(), it.value());
}

// The number is the parent_Id whose rows form the list. The calls to loadOneLevel() take direct
// children only; the last three walk the whole tree below their number.
void VQConstant::getDiploma() { loadOneLevel(1, diploma_); }
void VQConstant::getWorkExp() { loadOneLevel(2, workexp_); }
void VQConstant::getSalary() { loadOneLevel(3, salary_); }
void VQConstant::getNature() { loadOneLevel(32, nature_); }
void VQConstant::getScale() { loadOneLevel(44, scale_); }
void VQConstant::getComeTime() { loadOneLevel(52, cometime_); }
void VQConstant::getWorkType() { loadOneLevel(59, worktype_); }
void VQConstant::getIndustry() { loadTree(63, industry_); }
void VQConstant::getFunction() { loadTree(64, function_); }
void VQConstant::getMajor() { loadTree(1005, major_); }

// --- Dialling codes and areas ---

namespace {
// Two columns change their names on the way out: "en" is stored as "enName" and "zh" as "country".
VQConstant::TelAreaEntry telAreaEntry(const VQSql::Row& row) {
  return VQConstant::TelAreaEntry{
      {QStringLiteral("id"), row.value(QStringLiteral("id"))},
      {QStringLiteral("enName"), row.value(QStringLiteral("en"))},
      {QStringLiteral("country"), row.value(QStringLiteral("zh"))},
      {QStringLiteral("prefix"), row.value(QStringLiteral("prefix"))},
      {QStringLiteral("price"), row.value(QStringLiteral("price"))},
      {QStringLiteral("big5"), row.value(QStringLiteral("big5"))},
  };
}
}  // namespace

void VQConstant::getTelArea() {
  telArea_.clear();
  // Chinese users get the list by dialling prefix, others by English name; either way the name put
  // into the SQL is one of these two literals.
  const QString order = VQMyTools::isChineseLanguage(sysLanguage_) ? QStringLiteral("prefix") : QStringLiteral("en");
  const auto rows = VQSql::query(db(), QStringLiteral("select * from SMS_country order by %1").arg(order));
  if (!rows) return;
  for (const VQSql::Row& row : *rows) telArea_.append(telAreaEntry(row));
}

QList<VQConstant::TelAreaEntry> VQConstant::getSearchTelAreaWithName(const QString& text) {
  QList<TelAreaEntry> found;
  // The numbered parameter ?1 appears three times but is bound once, so one pattern is matched
  // against all three name columns. The sort column is narrowed twice, because a language such as
  // "th" is a valid text column but has no names in this table.
  const auto rows = VQSql::query(
      db(),
      QStringLiteral("select * from SMS_country where zh like ?1 escape '\\' or en like ?1 escape '\\' "
                     "or big5 like ?1 escape '\\' order by %1")
          .arg(telAreaColumn(fixedColumn(column_))),
      {VQSql::likeContaining(text)});
  if (!rows) return found;
  for (const VQSql::Row& row : *rows) found.append(telAreaEntry(row));
  return found;
}

// The sql text must contain %1 for the name column and must also select id, which becomes the key
// of the map.
VQConstant::IdNames VQConstant::areaMap(const QString& sql, const QString& column,
                                        const QVariantList& binds) {
  IdNames map;
  // The checked name serves both the statement and the reading of the rows, so the two agree even
  // when an unknown column has become "en".
  const QString name = fixedColumn(column);
  const auto rows = VQSql::query(db(), sql.arg(name), binds);
  if (!rows) return map;
  for (const VQSql::Row& row : *rows) {
    map.insert(row.value(QStringLiteral("id")).toInt(), row.value(name).toString());
  }
  return map;
}

void VQConstant::getCountrys() {
  // Rows in id order, so the arrays follow the map.
  const auto rows = VQSql::query(
      db(), QStringLiteral("select %1,name,id from tb_areas where type=1 order by id").arg(fixedColumn(column_)));
  if (!rows) return;
  for (const VQSql::Row& row : *rows) {
    QString text = row.value(column_).toString();
    // A country without a translation is shown under its general name instead of as a blank entry.
    if (text.isEmpty()) text = row.value(QStringLiteral("name")).toString();
    const int id = row.value(QStringLiteral("id")).toInt();
    country_.insert(id, text);
    country_names_.append(text);
    country_values_.append(id);
  }
}

void VQConstant::getCity() {
  // There is no filter on type, so city_ holds areas of every level. getAddressForInt() relies on
  // this when it looks up country, city and area in the same map.
  city_ = areaMap(QStringLiteral("select %1,id from tb_areas"), QStringLiteral("name"));
}

void VQConstant::getCity2() {
  const auto rows = VQSql::query(db(), QStringLiteral("select name,id from tb_areas"));
  if (!rows) return;
  for (const VQSql::Row& row : *rows) {
    // The reverse of city_, from name to id; when several areas share a name, the row read last
    // wins.
    cityN_.insert(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("id")).toInt());
  }
}

VQConstant::IdNames VQConstant::getProvince(int parentId) {
  // The arrays describe the parent asked for last, so they are emptied first; a failed query
  // leaves them empty.
  province_names_.clear();
  province_values_.clear();
  const IdNames map = areaMap(
      QStringLiteral("select %1,id from tb_areas where type=2 and parent_Id=? order by id"),
      QStringLiteral("name"), {parentId});
  // Both arrays are filled from one pass over the map, which keeps a name and its id at the same
  // index.
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    province_names_.append(it.value());
    province_values_.append(it.key());
  }
  return map;
}

VQConstant::IdNames VQConstant::getCity(int parentId) {
  return areaMap(QStringLiteral("select %1,id from tb_areas where type=3 and parent_Id=?"),
                 QStringLiteral("name"), {parentId});
}

VQConstant::IdNames VQConstant::getArea(int parentId) {
  // Areas are read in the language column, whereas getProvince() and getCity() read "name".
  return areaMap(QStringLiteral("select %1,id from tb_areas where type=4 and parent_Id=?"), column_,
                 {parentId});
}

QString VQConstant::getCityID(const QString& name) {
  if (name.isNull()) return QString();
  QString id;
  // When several rows match, the id of the last one is taken; with no rows, id stays as it was.
  const auto lastId = [&id](const std::optional<VQSql::Rows>& rows) {
    if (rows && !rows->empty()) id = rows->back().value(QStringLiteral("id")).toString();
  };
  lastId(VQSql::query(db(), QStringLiteral("select id from tb_areas where name = ? collate nocase"), {name}));
  if (!id.isEmpty()) return id;

  // Cuts the name before the earliest of the three suffix characters for the looser search:
  // "北京市朝阳区" has 市 at index 2 and 区 at 5, so it is searched as "北京". A name with none of them is
  // used whole.
  int cut = name.size();
  for (const QChar c : QStringLiteral("县区市")) {
    const int at = name.indexOf(c);
    if (at >= 0) cut = qMin(cut, at);
  }
  lastId(VQSql::query(db(), QStringLiteral("select id from tb_areas where name like ? escape '\\'"),
                      {VQSql::likeContaining(name.left(cut))}));
  // No match gives an empty text rather than a null one, so a null result means that the name
  // itself was null.
  return id.isNull() ? QStringLiteral("") : id;
}

QString VQConstant::getParentWithCityId(int cityId) {
  // An id of 0 or less gives a null text, while a positive id for which no parent is found gives
  // an empty one.
  if (cityId <= 0) return QString();
  const QVariant parent =
      VQSql::scalar(db(), QStringLiteral("select parent_id from tb_areas where id=?"), {cityId});
  return parent.isValid() ? parent.toString() : QStringLiteral("");
}

// A part that is empty or repeats the part before it is left out: "中国", "北京", "北京" gives "中国-北京".
QString VQConstant::getAddress(const QString& country, const QString& city, const QString& area) {
  QString address = country.isNull() ? QStringLiteral("") : country;
  if (!city.isEmpty() && city != country) address += QLatin1Char('-') + city;
  if (!area.isEmpty() && area != city) address += QLatin1Char('-') + area;
  return address;
}

QString VQConstant::getAddressForInt(int countryId, int cityId, int areaId) const {
  // An id that is not in the map yields an empty name, and getAddress() then adds nothing for that
  // city or area.
  return getAddress(city_.value(countryId), city_.value(cityId), city_.value(areaId));
}

QString VQConstant::getAddressForNumber(const QVariant& countryId, const QVariant& cityId,
                                        const QVariant& areaId) const {
  const auto name = [this](const QVariant& id) {
    // The test comes before toInt(), which would turn an absent value into the id 0 and look that
    // up.
    return id.isValid() && !id.isNull() ? city_.value(id.toInt()) : QString();
  };
  return getAddress(name(countryId), name(cityId), name(areaId));
}

// Keys come in the same order as the texts of getSortValues() for the same map, so the two lists
// can be paired by index.
QList<int> VQConstant::getSortKeys(const IdNames& map) { return map.keys(); }

QStringList VQConstant::getSortValues(const IdNames& map) { return map.values(); }
