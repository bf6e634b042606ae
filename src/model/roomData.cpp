/*
 * Fills a room record from server JSON, stores its members and builds a group picture from their
 * avatars. Reading a room sets roomId first, then inserts the members into that room's table, and
 * then starts the picture loader, which picks its avatars from the table rather than from the list
 * in memory. Avatar loads report into a shared Gathering, and the last report needed composes the
 * picture for the view. The avatar base address and the fixed pictures come from replaceable
 * sources held in function-local statics.
 */
#include "roomData.h"

#include <QHash>
#include <QJsonDocument>
#include <QPainter>
#include <QPointer>

#include "VQConstant.h"
#include "VQImageCache.h"
#include "VQJsonValue.h"
#include "VQRow.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

namespace {
constexpr int kLookedAt = 10;           // stored members the loader looks at
constexpr int kChosen = 5;              // avatars in one group picture
constexpr qint64 kFirstUserId = 10000000;  // shorter ids (system accounts) have no avatar
constexpr int kGroupImageSide = 100;

// A function-local static is built on first use, so a source can be installed regardless of the
// order in which other globals are initialised.
std::function<QString()>& avatarBaseSource() {
  static std::function<QString()> source;
  return source;
}
std::function<QImage(const QString&)>& namedImageSource() {
  static std::function<QImage(const QString&)> source;
  return source;
}
// The fixed pictures as made once: every row of a transcript asks for the avatar placeholder, and
// drawing it again per row cost more than the rest of the row. Pictures share their data, so a
// kept one is handed out without a copy. Main thread only, as every caller is.
QHash<QString, QImage>& namedImages() {
  static QHash<QString, QImage> images;
  return images;
}

// Tells a jid from a decimal id: "10000042" has no letter, while a name with a domain does.
bool containsAsciiLetter(const QString& s) {
  for (const QChar c : s)
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
      return true;
  return false;
}

// The reports of one run of the loader; touched on the main thread only.
struct Gathering {
  // Turns null when the view is destroyed, so avatars that arrive late are not applied to a dead
  // object.
  QPointer<QObject> view;
  bool hadView = false;
  size_t expected = 0;
  size_t reports = 0;
  bool finished = false;
  std::vector<QImage> pictures;
};

// Counts one finished load and completes the run once. With 4 avatars expected and one failure,
// the fourth report ends the wait with 3 pictures, and one "userhead" is added behind them.
// Pictures stand in order of arrival, so placeholders come last whichever avatar failed.
void report(const std::shared_ptr<Gathering>& g, const QImage& image, bool ok) {
  if (g->finished) return;
  ++g->reports;
  if (ok && !image.isNull()) g->pictures.push_back(image);
  if (g->pictures.size() < size_t(kChosen) && g->reports < g->expected) return;
  g->finished = true;
  while (g->pictures.size() < g->expected) g->pictures.push_back(roomData::namedImage(QStringLiteral("userhead")));
  if (g->hadView && g->view) VQImageCache::applyImage(g->view, roomData::composeGroupImage(g->pictures));
}
}  // namespace

void roomData::getDataFromDict(const QVariantMap& room) { getDataFromDict(QJsonObject::fromVariantMap(room)); }

void roomData::getDataFromDict(const QJsonObject& d) {
  using namespace VQJsonValue;
  // "id" wins whenever the key is present, even if its text is empty. The id must be known before
  // setMembers below, which uses it to name the table.
  roomId = d.contains(QStringLiteral("id")) ? text(d, QStringLiteral("id")) : text(d, QStringLiteral("roomId"));
  roomJid = text(d, QStringLiteral("jid"));
  name = text(d, QStringLiteral("name"));
  desc = text(d, QStringLiteral("desc"));
  subject = text(d, QStringLiteral("subject"));
  userNickName = text(d, QStringLiteral("nickname"));
  note = text(d.value(QStringLiteral("notice")).toObject(), QStringLiteral("text"));
  if (note.isEmpty()) note = VQConstant::L(QStringLiteral("VQ_NotAch"));
  // A room's contact row carries the room jid as "userId": only a decimal id is the creator.
  const QJsonValue creator = d.value(QStringLiteral("userId"));
  // A JSON number is taken directly and a letterless text is parsed, with an empty text giving 0.
  // A text with letters leaves the earlier userId untouched.
  if (creator.isDouble()) {
    userId = int64(d, QStringLiteral("userId")).value_or(0);
  } else if (!containsAsciiLetter(text(d, QStringLiteral("userId")))) {
    userId = text(d, QStringLiteral("userId")).toLongLong();
  }
  countryId = int32(d, QStringLiteral("countryId")).value_or(0);
  provinceId = int32(d, QStringLiteral("provinceId")).value_or(0);
  cityId = int32(d, QStringLiteral("cityId")).value_or(0);
  areaId = int32(d, QStringLiteral("areaId")).value_or(0);
  category = int32(d, QStringLiteral("category")).value_or(0);
  maxCount = int32(d, QStringLiteral("maxUserSize")).value_or(0);
  longitude = real(d, QStringLiteral("longitude")).value_or(0);
  latitude = real(d, QStringLiteral("latitude")).value_or(0);
  showRead = flag(d, QStringLiteral("showRead")).value_or(false);
  isLook = flag(d, QStringLiteral("isLook")).value_or(false);
  createTime = double(int64(d, QStringLiteral("createTime")).value_or(0));
  updateTime = double(int64(d, QStringLiteral("updateTime")).value_or(0));
  members.clear();
  // Without a "members" array this passes an empty one, so reading a short form leaves the record
  // with no members.
  setMembers(d.value(QStringLiteral("members")).toArray());
}

void roomData::setMembers(const memberList& list) {
  members = list;
  // A null view means the avatars are requested but no picture is composed or shown.
  roomHeadImageToView(nullptr);
}

void roomData::setMembers(const QJsonArray& memberObjects) {
  memberList list;
  list.reserve(memberObjects.size());
  for (const QJsonValue& v : memberObjects) {
    auto m = std::make_shared<memberData>();
    m->getDataFromDict(v.toObject());
    // Must come before insert, which finds the table through the member's roomId.
    m->roomId = roomId;
    // The result is ignored because false is normal for a member already stored. The list still
    // gets the server's current values, which may differ from the stored row.
    m->insert();
    list.push_back(std::move(m));
  }
  setMembers(list);
}

// A text that is not a decimal number converts to 0, and so matches only a member whose id is 0.
memberPtr roomData::getMember(const QString& id) const {
  const qint64 wanted = id.toLongLong();
  for (const auto& m : members)
    if (m->userId == wanted) return m;
  return nullptr;
}

bool roomData::isMember(const QString& id) const { return getMember(id) != nullptr; }

QString roomData::getNickNameInRoom() const {
  const auto& defaults = VQUserDefaults::standard();
  // Membership decides, not the text: a member with an empty nickname yields an empty string, not
  // the fallback.
  if (const memberPtr me = getMember(defaults.stringForKey(VQDefaultsKey::myUserId))) return me->userNickName;
  return defaults.stringForKey(VQDefaultsKey::myUserNickname);
}

void roomData::setNickNameForUser(VQUserObject& user) const {
  if (const memberPtr m = getMember(user.userId)) user.userNickname = m->userNickName;
}

QVariantMap roomData::toDictionary() const {
  QVariantMap d;
  auto put = [&d](const char* key, const QString& v) { VQRow::insertPresent(d, QString::fromLatin1(key), v); };
  put("jid", roomJid);
  put("name", name);
  put("desc", desc);
  put("id", roomId);
  // Written as a number, so getDataFromDict reads it back through its numeric branch.
  d.insert(QStringLiteral("userId"), userId);
  return d;
}

QString roomData::roomDataToNSString() const {
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(toDictionary())).toJson(QJsonDocument::Compact));
}

void roomData::roomHeadImageToView(QObject* view) const {
  const memberList stored = memberData::fetchAllMembers(roomId);
  if (view) VQImageCache::applyImage(view, namedImage(QStringLiteral("groupImage")));
  std::vector<qint64> chosen;
  // Two limits apply: looking stops after 10 stored members or 5 picks. If 7 of the first 10 are
  // system accounts, 3 avatars are used even when later members would qualify.
  for (size_t i = 0; i < stored.size() && i < size_t(kLookedAt) && chosen.size() < size_t(kChosen); ++i)
    if (stored[i]->userId >= kFirstUserId) chosen.push_back(stored[i]->userId);
  // With nobody to show, the "groupImage" set above stays in the view.
  if (chosen.empty()) return;
  auto g = std::make_shared<Gathering>();
  g->view = view;
  g->hadView = view != nullptr;
  // Set before the first load starts: with 0 here, a report arriving during the loop would end the
  // run after one avatar.
  g->expected = chosen.size();
  for (const qint64 id : chosen)
    VQImageCache::current().loadImage(
        smallAvatarUrl(id), view, [g](const QImage& image, bool ok) { report(g, image, ok); }, true,
        QSize(kGroupImageSide, kGroupImageSide));
}

// The temporary room may end before the avatars arrive, since the callbacks hold the Gathering and
// not the room.
void roomData::roomHeadImageRoomId(const QString& roomId, QObject* view) {
  roomData room;
  room.roomId = roomId;
  room.roomHeadImageToView(view);
}

// The base has to end with a slash, as none is added. Id 10000042 gives
// "avatar/t/42/10000042.jpg": the remainder is not padded with zeros.
QUrl roomData::smallAvatarUrl(qint64 id) {
  const QString base = avatarBaseSource() ? avatarBaseSource()() : QString();
  // One arg() call: the base is not scanned again, so its percent escapes stay as they are.
  return QUrl(QStringLiteral("%1avatar/t/%2/%3.jpg").arg(base, QString::number(id % 10000), QString::number(id)));
}

QImage roomData::composeGroupImage(const std::vector<QImage>& pictures) {
  QImage out(kGroupImageSide, kGroupImageSide, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  const int n = int(pictures.size());
  if (n == 0) return out;
  // One picture fills the square; two and more sit in two rows (the first row takes the odd one).
  const int rows = n == 1 ? 1 : 2;
  // Five pictures split into 2 and 3, three into 1 and 2. From n = 2 on both rows get at least
  // one, so the division by inRow below is never by zero.
  const int firstRow = n == 1 ? 1 : n / 2;
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const int cellH = kGroupImageSide / rows;
  int index = 0;
  for (int r = 0; r < rows; ++r) {
    const int inRow = r == 0 ? firstRow : n - firstRow;
    // Integer division: three in a row are 33 wide each, leaving the rightmost pixel column
    // transparent. Pictures are stretched to their cell, so a lone one in a row of two rows
    // becomes 100 by 50.
    const int cellW = kGroupImageSide / inRow;
    for (int c = 0; c < inRow; ++c, ++index)
      p.drawImage(QRect(c * cellW, r * cellH, cellW, cellH), pictures[size_t(index)]);
  }
  return out;
}

void roomData::setAvatarBaseUrlSource(std::function<QString()> source) { avatarBaseSource() = std::move(source); }

void roomData::setNamedImageSource(std::function<QImage(const QString&)> source) {
  namedImageSource() = std::move(source);
  // Drops pictures made by the former source, which would otherwise still be handed out under the
  // same names.
  namedImages().clear();
}

QImage roomData::namedImage(const QString& name) {
  auto it = namedImages().constFind(name);
  if (it != namedImages().constEnd()) return it.value();
  const QImage image =
      namedImageSource() ? namedImageSource()(name) : QImage(QStringLiteral(":/images/%1.png").arg(name));
  // A null image is kept as well, so a name that failed to load is not tried again until a new
  // source is installed.
  namedImages().insert(name, image);
  return image;
}
