/*
 * Joins, creates, configures and destroys one chat room, pairing a QXmpp library room with
 * presences and requests built by hand. joinRoom and createRoom fix the address, replace the
 * library room and then send a join presence, in that order. Answers return by two paths, the
 * library room's signals and the raw stanzas of the tap, and both end in calls to the delegate.
 * The raw path also records each occupant's address and affiliation, which the message dispatcher
 * consults to judge senders. Once a destruction is reported, a shared flag silences later reports
 * until the next library room is made.
 */
#include "VQRoomObject.h"

#include <QDebug>
#include <QDomElement>
#include <QXmppClient.h>
#include <QXmppDataForm.h>
#include <QXmppElement.h>
#include <QXmppMucIq.h>
#include <QXmppMucManager.h>
#include <QXmppPresence.h>
#include <QXmppUtils.h>

#include <algorithm>

#include "VQClock.h"
#include "VQRoomObjectDelegate.h"
#include "VQServer.h"
#include "VQStanzaTap.h"
#include "VQUserObject.h"
#include "VQXmppAddress.h"
#include "memberData.h"
#include "versionManage.h"

namespace {
const QString kMucNs = QStringLiteral("http://jabber.org/protocol/muc");
const QString kMucUserNs = QStringLiteral("http://jabber.org/protocol/muc#user");
const QString kMucOwnerNs = QStringLiteral("http://jabber.org/protocol/muc#owner");
const QString kRoomConfigFormType = QStringLiteral("http://jabber.org/protocol/muc#roomconfig");
const QString kPersistentRoom = QStringLiteral("muc#roomconfig_persistentroom");
// Real addresses visible to every occupant: the dispatcher checks a room sender by its address,
// not by a nick that anyone may take while its owner is away.
const QString kWhois = QStringLiteral("muc#roomconfig_whois");
const QString kWhoisAnyone = QStringLiteral("anyone");
// noteOccupant treats 100 and 172 alike, as a sign that real addresses are shown; onPresence takes
// 201 in our own presence to mean that our join made the room.
constexpr int kStatusNonAnonymous = 100;
constexpr int kStatusNowNonAnonymous = 172;
constexpr int kStatusRoomCreated = 201;

QString xmppDomain() { return versionManage::current().XMPPDomain(); }

// The <x xmlns=".../muc#user"> child of a room presence, or a null element.
QDomElement mucUserChild(const QDomElement& presence) {
  // A presence may carry several x children from different extensions, so the namespace decides,
  // not the position.
  for (QDomElement x = presence.firstChildElement(QStringLiteral("x")); !x.isNull();
       x = x.nextSiblingElement(QStringLiteral("x")))
    if (x.namespaceURI() == kMucUserNs) return x;
  return {};
}

bool hasStatus(const QDomElement& mucUser, int code) {
  // One presence can hold several status elements, so all are tried before giving up. A missing or
  // non-numeric code reads as 0 and matches none of the constants above.
  for (QDomElement s = mucUser.firstChildElement(QStringLiteral("status")); !s.isNull();
       s = s.nextSiblingElement(QStringLiteral("status")))
    if (s.attribute(QStringLiteral("code")).toInt() == code) return true;
  return false;
}

QXmppElement element(const QString& tag, const QString& ns = {}) {
  QXmppElement e;
  e.setTagName(tag);
  // Without a namespace of its own, an element such as history belongs to that of the x around it.
  if (!ns.isEmpty()) e.setAttribute(QStringLiteral("xmlns"), ns);
  return e;
}
}  // namespace

VQRoomObject::VQRoomObject(QXmppClient* stream, QXmppMucManager* storage)
    : stream_(stream), storage_(storage), tap_(VQStanzaTap::forStream(stream)) {
  // Without a tap only the library room's signals arrive: occupants, the created status and
  // destruction then go unnoticed.
  if (tap_) {
    connect(tap_, &VQStanzaTap::presenceReceived, this, &VQRoomObject::onPresence);
    connect(tap_, &VQStanzaTap::iqReceived, this, &VQRoomObject::onIq);
  }
}

VQRoomObject::~VQRoomObject() {
  // Dropped before the library room is deleted, so that nothing set off by the deletion can reach
  // the delegate.
  delegate_.clear();
  if (xmppRoom_) delete xmppRoom_.data();
}

QXmppMucRoom* VQRoomObject::xmppRoom() const { return xmppRoom_.data(); }
QXmppMucManager* VQRoomObject::storage() const { return storage_.data(); }

// ---- joining ----

qint64 VQRoomObject::historySeconds(bool noHistory, double lastOfflineTime, double now) {
  // Both times are in seconds. A logout at 1000 and a clock at 1090.5 give 90, the fraction being
  // cut off. An unknown logout time (0 or less) gives 0, the same as asking for no history.
  if (noHistory || lastOfflineTime <= 0) return 0;
  // A clock set back since the logout gives no history rather than a negative request.
  return std::max<qint64>(0, qint64(now - lastOfflineTime));
}

qint64 VQRoomObject::currentHistorySeconds(bool noHistory) const {
  return historySeconds(noHistory, VQServer::current().lastOfflineTime(), VQClock::nowSeconds());
}

void VQRoomObject::joinRoom(bool noHistory) {
  const qint64 history = currentHistorySeconds(noHistory);
  isNew_ = false;
  // makeLibraryRoom needs the full address, and sendJoin needs the library room, which must
  // already be watching when the answer comes.
  fullJid_ = VQXmppAddress::room(roomJid_, xmppDomain());
  makeLibraryRoom();
  sendJoin(history);
}

void VQRoomObject::createRoom() {
  // Read later by configure, once the join is answered: a new room gets our complete form, an
  // existing one only small changes.
  isNew_ = true;
  fullJid_ = VQXmppAddress::room(roomJid_, xmppDomain());
  makeLibraryRoom();
  // A negative value leaves the history element out altogether, whereas 0 would send it with 0
  // seconds.
  sendJoin(-1);
}

void VQRoomObject::reconnect() {
  // Needs an earlier joinRoom or createRoom. The library room and its signal connections are
  // reused, not made again.
  if (isConnected_ || !xmppRoom_) return;
  sendJoin(currentHistorySeconds(false));
}

void VQRoomObject::reconnect(bool skip) {
  if (skip || isConnected_) return;
  reconnect();
}

void VQRoomObject::makeLibraryRoom() {
  if (!stream_ || !storage_ || fullJid_.isEmpty()) {
    qWarning().noquote() << "VQRoomObject: no stream or no usable room address for" << roomJid_;
    return;
  }
  // The manager keeps one library room per address; the new join gets a new one. Deleting it here
  // is safe even from inside one of its own events: QXmpp emits them last.
  // A room object this one replaced in the pool loses its library room with it.
  for (QXmppMucRoom* old : storage_->rooms())
    if (old == xmppRoom_ || old->jid() == fullJid_) delete old;
  // What follows belongs to the former join. A stale address or affiliation would let a sender be
  // judged by whoever held the nick before, and a stale destroyReported_ would silence onLeft.
  // fallbackNotices_ is kept, so those notices stay once per room object.
  destroyReported_ = false;
  destroyIqId_.clear();
  realJids_.clear();
  present_.clear();
  affiliations_.clear();
  showsRealJids_ = false;
  QXmppMucRoom* room = storage_->addRoom(fullJid_);
  // The library room recognises our own presence by this nick, so it must be set before the join
  // goes out.
  room->setNickName(nickName_);
  xmppRoom_ = room;
  connect(room, &QXmppMucRoom::joined, this, &VQRoomObject::onJoined);
  connect(room, &QXmppMucRoom::left, this, &VQRoomObject::onLeft);
  connect(room, &QXmppMucRoom::configurationReceived, this, &VQRoomObject::onConfigurationReceived);
  connect(room, &QXmppMucRoom::permissionsReceived, this, [this](const QList<QXmppMucItem>& items) {
    qInfo().noquote() << QStringLiteral("room %1: %2 members and moderators").arg(roomJid_).arg(items.size());
  });
}

void VQRoomObject::sendJoin(qint64 history) {
  if (!stream_ || !xmppRoom_) return;
  // QXmpp's own join cannot carry a history element, so the presence is made here; its room still
  // follows the answer because it watches every presence from its address.
  QXmppPresence presence = stream_->clientPresence();
  presence.setTo(fullJid_ + QLatin1Char('/') + nickName_);
  presence.setType(QXmppPresence::Available);
  // If this were set, QXmpp would write an x element of its own beside the one made here.
  presence.setMucSupported(false);
  QXmppElement x = element(QStringLiteral("x"), kMucNs);
  if (history >= 0) {
    QXmppElement h = element(QStringLiteral("history"));
    h.setAttribute(QStringLiteral("seconds"), QString::number(history));
    x.appendChild(h);
  }
  presence.setExtensions({x});
  stream_->sendPacket(presence);
}

void VQRoomObject::noSendHistory() {
  if (!stream_) return;
  QXmppPresence presence;
  presence.setTo(VQXmppAddress::room(roomJid_, xmppDomain()));
  presence.setFrom(ownBareJid());
  QXmppElement x = element(QStringLiteral("x"), kMucNs);
  QXmppElement h = element(QStringLiteral("history"));
  // A limit of 0 characters asks for no history. This needs no library room and changes no state
  // here.
  h.setAttribute(QStringLiteral("maxchars"), QStringLiteral("0"));
  x.appendChild(h);
  presence.setExtensions({x});
  stream_->sendPacket(presence);
}

void VQRoomObject::leave() {
  // isConnected_ stays set until the library room reports the leaving and onLeft clears it.
  if (isConnected_ && xmppRoom_) xmppRoom_->leave();
}

// ---- owner and moderator requests ----

void VQRoomObject::removeUser(const memberData& member) {
  if (!stream_) return;
  // Members join under their user id, so the id 1001 is removed as the nick 1001.
  const QString nick = QString::number(member.userId);
  if (nick == nickName_) {
    qInfo().noquote() << QStringLiteral("room %1: not removing our own nick").arg(roomJid_);
    return;
  }
  QXmppMucItem item;
  item.setNick(nick);
  // Taking the role away puts the occupant out but leaves the affiliation alone, so this is a
  // kick, not a ban. The answer is not followed up: onIq looks only for the id of a destroy
  // request.
  item.setRole(QXmppMucItem::NoRole);
  QXmppMucAdminIq iq;
  iq.setType(QXmppIq::Set);
  iq.setTo(VQXmppAddress::room(roomJid_, xmppDomain()));
  iq.setFrom(ownBareJid());
  iq.setId(QXmppUtils::generateStanzaUuid());
  iq.setItems({item});
  stream_->sendPacket(iq);
}

void VQRoomObject::destroyRoom() {
  if (!stream_) return;
  QXmppIq iq(QXmppIq::Set);
  iq.setTo(VQXmppAddress::room(roomJid_, xmppDomain()));
  iq.setId(QXmppUtils::generateStanzaUuid());
  QXmppElement query = element(QStringLiteral("query"), kMucOwnerNs);
  query.appendChild(element(QStringLiteral("destroy")));
  iq.setExtensions({query});
  // Kept before sending so that onIq can recognise the answer. A second call replaces the id, and
  // the answer to the first is then ignored.
  destroyIqId_ = iq.id();
  stream_->sendPacket(iq);
}

// ---- configuration ----

QXmppDataForm VQRoomObject::newRoomConfiguration() {
  using Field = QXmppDataForm::Field;
  const auto text = Field::TextSingleField;
  // Built without fetching the service's form. Switches are sent as the text 1, which data forms
  // accept for true. Visible addresses let isRoomSender check live senders by more than their
  // nick.
  return QXmppDataForm(QXmppDataForm::Submit,
                       {Field(Field::HiddenField, QStringLiteral("FORM_TYPE"), kRoomConfigFormType),
                        Field(text, kPersistentRoom, QStringLiteral("1")),
                        Field(text, QStringLiteral("muc#roomconfig_maxusers"), QStringLiteral("1000")),
                        Field(text, QStringLiteral("muc#roomconfig_changesubject"), QStringLiteral("1")),
                        Field(text, QStringLiteral("muc#roomconfig_publicroom"), QStringLiteral("1")),
                        Field(text, QStringLiteral("muc#roomconfig_allowinvites"), QStringLiteral("1")),
                        Field(Field::ListSingleField, kWhois, kWhoisAnyone)});
}

QXmppDataForm VQRoomObject::persistentCopy(const QXmppDataForm& form) {
  // Starts from the form as received, so that settings other than persistence and whois go back
  // unchanged.
  QXmppDataForm copy(form);
  copy.setType(QXmppDataForm::Submit);
  bool hasWhois = false;
  for (QXmppDataForm::Field& field : copy.fields()) {
    if (field.key() == kPersistentRoom)
      field.setValue(field.type() == QXmppDataForm::Field::BooleanField ? QVariant(true)
                                                                         : QVariant(QStringLiteral("1")));
    if (field.key() == kWhois) {
      field.setValue(kWhoisAnyone);
      hasWhois = true;
    }
  }
  // A whois field the service did not offer is added, but an empty form stays empty: submitting no
  // fields accepts the room as it is.
  if (!hasWhois && !copy.fields().isEmpty())
    copy.fields().append(QXmppDataForm::Field(QXmppDataForm::Field::ListSingleField, kWhois, kWhoisAnyone));
  return copy;
}

void VQRoomObject::configure() {
  if (!xmppRoom_) return;
  if (isNew_) {
    // Under XEP-0045 a room just created stays locked to others until its owner submits a
    // configuration.
    xmppRoom_->setConfiguration(newRoomConfiguration());
    return;
  }
  // Accept the room as it is, then fetch its form to make sure it stays after we leave.
  xmppRoom_->setConfiguration(QXmppDataForm(QXmppDataForm::Submit));
  // The form comes back through onConfigurationReceived, which submits it again with persistence
  // switched on.
  xmppRoom_->requestConfiguration();
}

void VQRoomObject::onConfigurationReceived(const QXmppDataForm& form) {
  if (xmppRoom_) xmppRoom_->setConfiguration(persistentCopy(form));
}

// ---- room events ----

bool VQRoomObject::isOwnOccupant(const QString& from) const {
  return isFromRoom(from) && QXmppUtils::jidToResource(from) == nickName_;
}

bool VQRoomObject::isFromRoom(const QString& from) const {
  // The address is compared without regard to case, while isOwnOccupant compares the nick exactly.
  // Before the first join fullJid_ is empty and nothing matches.
  return !fullJid_.isEmpty() && QXmppUtils::jidToBareJid(from).compare(fullJid_, Qt::CaseInsensitive) == 0;
}

bool VQRoomObject::speaksForRoom(const QString& nick) const {
  // Affiliation counts, not role: a moderator who is neither owner nor administrator does not
  // speak for the room.
  const QXmppMucItem::Affiliation a = affiliationOf(nick);
  return a == QXmppMucItem::OwnerAffiliation || a == QXmppMucItem::AdminAffiliation;
}

bool VQRoomObject::firstFallbackNotice(const QString& kind) {
  // Each kind is counted by itself: "history" gives true once and false from then on, and
  // "anonymous" still gives true the first time.
  if (fallbackNotices_.contains(kind)) return false;
  fallbackNotices_.insert(kind);
  return true;
}

void VQRoomObject::noteOccupant(const QDomElement& presence, const QDomElement& mucUser, bool own) {
  const QString nick = QXmppUtils::jidToResource(presence.attribute(QStringLiteral("from")));
  if (nick.isEmpty()) return;
  if (presence.attribute(QStringLiteral("type")) == QLatin1String("unavailable")) {
    // Forgotten at once, so that the next holder of the nick does not inherit the address or the
    // rights of the last.
    present_.remove(nick);
    realJids_.remove(nick);
    affiliations_.remove(nick);
    return;
  }
  if (!presence.attribute(QStringLiteral("type")).isEmpty()) return;  // an error, not an occupant
  present_.insert(nick);
  const QDomElement item = mucUser.firstChildElement(QStringLiteral("item"));
  // Every presence of an occupant carries its current affiliation, a changed one included.
  QXmppMucItem mucItem;
  mucItem.parse(item);
  affiliations_.insert(nick, mucItem.affiliation());
  const QString jid = QXmppUtils::jidToBareJid(item.attribute(QStringLiteral("jid")));
  if (!jid.isEmpty()) {
    // Bare and in lower case, because isRoomSender compares it with a lower-cased user address.
    realJids_.insert(nick, jid.toLower());
    // Another occupant's address proves that we are shown them; seeing only our own proves
    // nothing.
    if (!own) showsRealJids_ = true;
  }
  if (own && (hasStatus(mucUser, kStatusNonAnonymous) || hasStatus(mucUser, kStatusNowNonAnonymous)))
    showsRealJids_ = true;
}

void VQRoomObject::onPresence(const QDomElement& presence) {
  if (!xmppRoom_ || !isFromRoom(presence.attribute(QStringLiteral("from")))) return;
  const QDomElement mucUser = mucUserChild(presence);
  if (mucUser.isNull()) return;
  const bool own = isOwnOccupant(presence.attribute(QStringLiteral("from")));
  // Other occupants matter only for these records; the steps below concern our own presence alone.
  noteOccupant(presence, mucUser, own);
  if (!own) return;
  const bool unavailable = presence.attribute(QStringLiteral("type")) == QLatin1String("unavailable");
  if (unavailable) {
    // A plain leave or a removal has no destroy child and is left to onLeft.
    if (!mucUser.firstChildElement(QStringLiteral("destroy")).isNull()) reportDestroyed();
  } else if (presence.attribute(QStringLiteral("type")).isEmpty() && hasStatus(mucUser, kStatusRoomCreated)) {
    isConnected_ = true;
    if (auto* d = roomDelegate()) d->xmppRoomDidCreate(xmppRoom_);
  }
}

void VQRoomObject::onIq(const QDomElement& iq) {
  // The test for an empty id matters: with no request pending, an answer without an id would
  // otherwise match.
  if (destroyIqId_.isEmpty() || iq.attribute(QStringLiteral("id")) != destroyIqId_) return;
  destroyIqId_.clear();
  if (iq.attribute(QStringLiteral("type")) == QLatin1String("result"))
    reportDestroyed();
  else
    qWarning().noquote() << QStringLiteral("room %1: the chat service did not destroy it").arg(roomJid_);
}

void VQRoomObject::reportDestroyed() {
  // The owner hears of it twice (the room's last presence and the answer to its request).
  if (destroyReported_) return;
  // Set before the delegate is called, so that a leaving or second report set off by that call is
  // ignored.
  destroyReported_ = true;
  isConnected_ = false;
  if (auto* d = roomDelegate()) d->xmppRoomDidDestroy(xmppRoom_);
}

void VQRoomObject::onJoined() {
  isConnected_ = true;
  // The configuration requests go out before the delegate hears of the join and starts its own
  // work.
  configure();
  if (auto* d = roomDelegate()) d->xmppRoomDidJoin(xmppRoom_);
}

void VQRoomObject::onLeft() {
  if (destroyReported_) return;  // the leaving of a destroyed room is its destruction
  // With this cleared and the library room kept, reconnect can join again.
  isConnected_ = false;
  if (auto* d = roomDelegate()) d->xmppRoomDidLeave(xmppRoom_);
}

VQRoomObjectDelegate* VQRoomObject::roomDelegate() const {
  // Null when there is no delegate or it does not implement the interface, so callers test the
  // result first.
  return dynamic_cast<VQRoomObjectDelegate*>(delegate_.data());
}

// Our nick in the room is our user id, so it also yields our own address.
QString VQRoomObject::ownBareJid() const { return VQXmppAddress::user(nickName_, xmppDomain()); }

bool VQRoomObject::insertRoom() {
  VQUserObject row;
  row.userId = roomJid_;
  row.userNickname = roomTitle_;
  return row.insertRoom();
}
