// The group screens: the member grid's layout and badge rule, and creation, settings and the
// groups-tab pane with the real session on a private Prosody and the fake API.

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QJsonArray>
#include <QUuid>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmppMucManager.h>

#include "ApiRoundTrip.h"
#include "NotificationSpy.h"
#include "SessionScreensFixture.h"
#include "ShownText.h"
#include "VQButton.h"
#include "VQConstant.h"
#include "VQCreateGroupViewController.h"
#include "VQGroupInfoViewController.h"
#include "VQImageView.h"
#include "VQMainViewController.h"
#include "VQMemberGrid.h"
#include "VQMessageViewController.h"
#include "VQMsgAndUserObject.h"
#include "VQMyGroupInfoVC.h"
#include "VQNotificationNames.h"
#include "VQRoomPool.h"
#include "VQScreenFactory.h"
#include "VQSelectUserViewController.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQStandInScreenFactory.h"
#include "VQUserObject.h"
#include "VQXMPP.h"

namespace {

// Origins are measured from the bottom edge, so the first row has the largest y and each later row
// lies 72 lower. With 13 tiles the height is 288, the first row sits at 236 and the thirteenth
// tile, alone in the fourth row, at 236 - 3 * 72 = 20.
TEST(MemberGridTest, GeometryByTileCount) {
  struct Case {
    int n;
    float height;
    float firstRowY;
  };
  // The counts sit on both sides of each step: one and two rows share the height 145, the ninth
  // tile opens a third row and raises it to 216, the thirteenth a fourth and 288. The first row's
  // y is the height less one tile of 52, as in 145 - 52 = 93.
  const Case cases[] = {{0, 145, 93},  {1, 145, 93},  {4, 145, 93},  {5, 145, 93},  {8, 145, 93},
                        {9, 216, 164}, {12, 216, 164}, {13, 288, 236}, {16, 288, 236}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const VQMemberGrid::Geometry g = VQMemberGrid::geometry(c.n);
    EXPECT_NEAR(g.gap, 15.946667, 1e-5);
    EXPECT_EQ(g.perRow, 4);
    EXPECT_FLOAT_EQ(g.height, c.height);
    ASSERT_EQ(int(g.origins.size()), c.n);
    // Each column starts one tile and one gap after the last: 15.946667 + 52 + 15.946667 =
    // 83.893333. The wider tolerance used with these values allows for float rounding.
    const float columns[4] = {15.946667f, 83.893333f, 151.84f, 219.786667f};
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(g.origins[size_t(i)].x(), columns[i % 4], 1e-3) << i;
      EXPECT_FLOAT_EQ(g.origins[size_t(i)].y(), c.firstRowY - 72 * (i / 4)) << i;
    }
  }
}

// Here the layout is read from the real widgets, whose y runs downwards, so the rows that
// geometry() gives from the bottom must come out flipped: first row at 10, second at 10 + 72 = 82.
// Five members and the nameless entry make six tiles, but only five labels and five badges.
TEST(MemberGridTest, TilesLabelsAndBadgesArePlacedTopDown) {
  VQMemberGrid grid;
  grid.resize(300, 240);
  std::vector<VQMemberGrid::Entry> entries;
  for (int i = 0; i < 5; ++i) entries.push_back({100001 + i, QStringLiteral("成员%1").arg(i)});
  entries.push_back({0, QString()});  // the "add" picture: no label, no badge
  std::vector<int> clicked;
  grid.onBadge = [&](int, qint64 id) { clicked.push_back(int(id)); };
  grid.build(entries, [](int) { return true; }, true);
  ASSERT_EQ(grid.tiles().size(), 6u);
  EXPECT_EQ(grid.headsView()->height(), 155);
  EXPECT_EQ(grid.tiles()[0]->geometry(), QRect(16, 10, 52, 52));
  EXPECT_EQ(grid.tiles()[4]->geometry(), QRect(16, 82, 52, 52));  // the fifth starts the second row
  EXPECT_EQ(grid.labels().size(), 5u);
  // The label starts right under its tile, at 10 + 52 = 62, and is 13 high, so it ends at 75,
  // before the second row begins at 82.
  EXPECT_EQ(grid.labels()[0]->geometry(), QRect(16, 62, 52, 13));
  ASSERT_EQ(grid.deleteArr().size(), 5u);
  // The badge starts 15 left of the tile's right edge, at x = 53, and is 20 wide, so it reaches 5
  // past the tile, whose right edge is at 68.
  EXPECT_EQ(grid.deleteArr()[0]->geometry(), QRect(16 + 52 - 15, 12, 20, 20));
  // Index 3 belongs to the member with id 100001 + 3 = 100004. The callback must report that id
  // and not the position in the grid.
  grid.deleteArr()[3]->click();
  EXPECT_EQ(clicked, std::vector<int>{100004});  // the badge names its member
}

// A nickname is text chosen by another user, so tags in it must stay plain characters. The helper
// must find no place where the marker is taken as markup, and the accessible name of the badge
// must carry the tags literally after its prefix.
TEST(MemberGridTest, MembersNamesShowAsTypedInLabelsTooltipsAndNames) {
  VQMemberGrid grid;
  grid.resize(300, 240);
  const QString marker = QStringLiteral("<b>PWNED</b>");
  grid.build({{100001, marker}}, [](int) { return true; }, true);
  ASSERT_EQ(grid.deleteArr().size(), 1u);
  EXPECT_EQ(markupShown(marker), QStringList());
  EXPECT_EQ(grid.deleteArr()[0]->accessibleName(), QStringLiteral("移除 ") + marker);
}

// The colour is sampled beside the tiles, at the right edge and along the bottom, where the tiles'
// area and the grid's own background could differ. The first sample is pinned to a fixed colour
// and the others are compared with it, so a seam between the two areas shows up as a mismatch.
TEST(MemberGridTest, TheGroupPanesGridIsOneColourAroundItsTilesAndBelowThem) {
  VQGroupInfoViewController pane;
  pane.resize(600, 700);
  pane.view();
  auto* grid = pane.findChild<VQMemberGrid*>(QStringLiteral("roomMemberContentView"));
  ASSERT_TRUE(grid);
  grid->build({{100001, QStringLiteral("甲")}, {100002, QStringLiteral("乙")}}, [](int) { return false; }, true);
  const QImage shot = grid->grab().toImage();
  // A grabbed image is in device pixels while the points below are in widget units. At a device
  // ratio of 2 the point (2, 2) is read from pixel (4, 4); without the scale the samples would
  // miss the edges.
  const qreal sx = qreal(shot.width()) / grid->width(), sy = qreal(shot.height()) / grid->height();
  auto at = [&](int x, int y) { return shot.pixelColor(int(x * sx), int(y * sy)); };
  const QColor first = at(2, 2);  // beside the first tile, in the tiles' area
  EXPECT_EQ(first, QColor(245, 246, 248));
  for (const QPoint p : {QPoint(grid->width() - 3, 2), QPoint(2, grid->height() - 3),
                         QPoint(grid->width() / 2, grid->height() - 3), QPoint(grid->width() - 3, grid->height() - 3)})
    EXPECT_EQ(at(p.x(), p.y()), first) << p.x() << "," << p.y();
}

TEST(MemberGridTest, RemoveBadgeByRoles) {
  const std::nullopt_t none = std::nullopt;
  struct Case {
    std::optional<int> mine;
    std::optional<int> theirs;
    bool self;
    bool badge;
  };
  const Case cases[] = {
      {1, 1, false, false}, {1, 2, false, true},  {1, 3, false, true},  {1, none, false, true},
      {1, 3, true, false},  {2, 1, false, false}, {2, 2, false, false}, {2, 3, false, true},
      {2, none, false, true}, {2, 3, true, false}, {3, 3, false, false}, {none, 3, false, false},
  };
  for (const Case& c : cases) {
    // The 0 stands for an unset role in the trace text only; the call under test gets the optional
    // itself.
    SCOPED_TRACE(testing::Message() << c.mine.value_or(0) << " " << c.theirs.value_or(0) << " " << c.self);
    EXPECT_EQ(VQMemberGrid::hasRemoveBadge(c.mine, c.theirs, c.self), c.badge);
  }
}

// Builds a group on the services with addRoom and derives from that one FakeRoom the forms the
// client works with: roomOf gives the group with its members, rowOf the conversation row, joined
// the live chat room. settings combines the three into an open settings screen. Two ids run
// through all of them and must not be mixed: r.id is the server's room id, r.jid the name on the
// chat service and the userId of the conversation row.
class GroupScreensTest : public SessionScreensFixture {
 protected:
  // Status 2 is the value a contact has once both sides are friends. The row must be in the store
  // before the picker opens, as the picker offers what is stored.
  static VQUserPtr storeFriend(const QString& id, const QString& nickname) {
    auto row = std::make_shared<VQUserObject>();
    row->userId = id;
    row->userNickname = nickname;
    row->status = 2;
    EXPECT_TRUE(row->insert());
    return row;
  }
  // Matches the form addRoom makes: a UUID has 36 characters, and without its 4 dashes 32
  // lowercase hex digits remain. Uppercase digits or a full address with a domain do not match.
  static bool isHex32(const QString& jid) {
    return QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(jid).hasMatch();
  }
  // A room of the service with me and the given members (id, role), created on the MUC service.
  QString addRoom(qint64 owner, const QList<QPair<qint64, int>>& members, FakeRoom* out = nullptr) {
    // The members' nicknames come from the users of the fake model, so each id passed in must
    // already be a user there. The finished room, with its server id and its owner, is copied to
    // out when that is given.
    FakeRoom r;
    r.jid = QUuid::createUuid().toString(QUuid::WithoutBraces).remove('-').toLower();
    r.name = QStringLiteral("周末爬山");
    r.ownerId = owner;
    r.createTime = 1700000000;
    for (const auto& [id, role] : members) {
      FakeMember m;
      m.userId = id;
      m.nickname = stack.model().user(id)->nickname;
      m.role = role;
      r.members << m;
    }
    // The id comes from the service, and an empty one means the room could not be made; the error
    // text is then printed with the failed expectation.
    r.id = stack.addRoom(r);
    EXPECT_FALSE(r.id.isEmpty()) << stack.errorString().toStdString();
    // The service lists the owner among the members.
    const bool listed = std::any_of(r.members.begin(), r.members.end(), [&](const FakeMember& m) { return m.userId == owner; });
    // The owner is added to the local copy only, after the service has its room, so that r.members
    // can be compared with what the service returns. An owner kThird with the members kMe and
    // kOther gives a list of three, the owner first with role 1. A caller that already lists the
    // owner gets no second entry.
    if (!listed) {
      FakeMember m;
      m.userId = owner;
      m.nickname = stack.model().user(owner)->nickname;
      m.role = 1;
      r.members.prepend(m);
    }
    if (out) *out = r;
    return r.id;
  }
  // Converting has a side effect: each member is also written to the store. The result of the
  // insert is not checked, and a test that opens the settings twice for one group runs it again
  // for the same members.
  static std::shared_ptr<roomData> roomOf(const FakeRoom& r) {
    auto room = std::make_shared<roomData>();
    room->roomId = r.id;
    room->roomJid = r.jid;
    room->name = r.name;
    room->note = QStringLiteral("周六八点集合");
    room->userId = r.ownerId;
    room->createTime = r.createTime;
    for (const FakeMember& fm : r.members) {
      auto m = std::make_shared<memberData>();
      m->userId = fm.userId;
      m->userNickName = fm.nickname;
      m->role = fm.role;
      m->roomId = r.id;
      m->insert();
      room->members.push_back(m);
    }
    return room;
  }
  // Each call makes new objects, so a change to one returned row is not seen in the next. Nothing
  // is stored here; a test that needs the conversation in the store calls insertRoom on the user
  // itself. The message half of the pair is a blank one.
  static VQMsgAndUserPtr rowOf(const FakeRoom& r) {
    auto user = std::make_shared<VQUserObject>();
    user->userId = r.jid;
    user->userNickname = r.name;
    user->roomId = r.id;
    user->roomFlag = 1;
    return VQMsgAndUserObject::unionWithMessage(std::make_shared<VQMessageObject>(), user);
  }
  // Waits until the chat service has let me in. The room is returned even when the wait fails,
  // with the failure recorded. The caller should keep the pointer for as long as a settings screen
  // uses the room, because settings takes it as a raw pointer.
  VQRoomPtr joined(const FakeRoom& r) {
    VQRoomPtr room = VQXMPP::sharedInstance().roomPool()->joinRoom(r.jid, r.name, true);
    EXPECT_TRUE(waitFor([&] { return room->isConnected(); }));
    return room;
  }
  VQMyGroupInfoVC* settings(const FakeRoom& r, VQRoomObject* chatRoom) {
    auto* s = overlay<VQMyGroupInfoVC>();
    s->setUserObj(rowOf(r));
    s->setChatRoom(chatRoom);
    s->setRoom(roomOf(r));
    return s;
  }
  // A request is listed as soon as it arrives, but its status stays 0 until it is answered. The
  // count starts at 1, so a count of 2 looks at list[1]. This tells only that the server has
  // answered; the client may not have handled the answer yet, so tests wait once more before they
  // look at its effects.
  bool answered(const QString& path, int count = 1) {
    return waitFor([&] {
      const auto list = stack.api().requests(path);
      return list.size() >= count && list[count - 1].status != 0;
    });
  }
};

// Follows one creation from the empty form to the opened chat. The form is checked in order, name
// before description, and each press with something absent alerts and goes no further. After that
// come the room on the chat service, "room/add", the stored row, the opened chat and the member
// update.
TEST_F(GroupScreensTest, CreatingAGroupWithTwoPickedFriends) {
  storeFriend(kOtherId, QStringLiteral("小红"));
  storeFriend(kThirdId, QStringLiteral("小刚"));
  auto* create = overlay<VQCreateGroupViewController>();
  create->createBtn()->click();
  EXPECT_EQ(alertCount("VQ_InputRoomName"), 1);
  create->groupName()->setText(QStringLiteral("周末爬山"));
  create->createBtn()->click();
  EXPECT_EQ(alertCount("VQNewRoomVC_InputExplain"), 1);
  create->groupDesc()->setText(QStringLiteral(" "));  // blanks count as typed

  create->InvitationBtnAction();
  VQSelectUserViewController* picker = create->selectUserVC();
  ASSERT_TRUE(picker && picker->isVisible());
  for (int row = 0; row < 2; ++row)
    static_cast<VQSelectUserCell*>(picker->tableView()->viewAtRow(row))->selectBtn()->click();
  // The picker's own order is kept, as the member update must name the friends in that same order.
  QStringList picked;
  for (const auto& u : picker->selectArray()) picked << u->userId;
  picker->okBtn()->click();
  ASSERT_EQ(create->friendImageContentView()->tiles().size(), 2u);
  EXPECT_EQ(create->friendImageContentView()->deleteArr().size(), 2u);
  EXPECT_TRUE(create->friendImageContentView()->deleteArr()[0]->isVisible());

  // The spy is made before the press, so that the notification cannot be posted unseen.
  NotificationSpy spy({VQNote::kFriendSendMessageBtnActionNotification});
  create->createBtn()->click();
  EXPECT_FALSE(create->createBtn()->isEnabled());  // one creation at a time
  ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
  const auto add = stack.api().lastRequest("room/add");
  ASSERT_TRUE(add);
  // The client chooses the room's name and sends it as "jid". The stored row, the opened chat and
  // the room on the chat service are all looked up by this one value.
  const QString jid = add->field("jid");
  EXPECT_TRUE(isHex32(jid)) << jid.toStdString();
  EXPECT_EQ(add->field("isLook"), QStringLiteral("1"));
  EXPECT_EQ(add->field("showRead"), QStringLiteral("0"));
  EXPECT_EQ(add->field("name"), QStringLiteral("周末爬山"));

  const VQUserPtr row = VQUserObject::sharedInstance()->getUserById(jid);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->roomFlag.value_or(0), 1);
  EXPECT_EQ(row->status.value_or(0), 2);
  EXPECT_FALSE(row->roomId.isEmpty());
  // The chat may open before the members are sent, so the update needs a wait of its own.
  ASSERT_TRUE(waitFor([&] { return stack.api().requestCount("room/member/update") == 1; }));
  const auto update = stack.api().lastRequest("room/member/update");
  EXPECT_EQ(update->field("roomId"), row->roomId);
  // The picked friends travel as one field holding a JSON array of id strings, not as one request
  // for each friend.
  EXPECT_EQ(QJsonDocument::fromJson(update->field("text").toUtf8()).array(),
            QJsonArray::fromStringList(picked));
  const auto opened = spy.objects<VQMsgAndUserPtr>(VQNote::kFriendSendMessageBtnActionNotification)[0];
  EXPECT_EQ(opened->user->userId, jid);
  EXPECT_FALSE(create->isVisible());
  // The room must be persistent on the chat service, since a temporary one would vanish when its
  // last occupant leaves.
  ASSERT_TRUE(waitFor([&] { return roomFeatures(jid).contains(QStringLiteral("muc_persistent")); }));
}

// The round trip comes after the chat has opened and before the count, so that a member update
// sent late would still be seen and the zero means something.
TEST_F(GroupScreensTest, NobodyPickedSendsNoMemberUpdate) {
  auto* create = overlay<VQCreateGroupViewController>();
  create->groupName()->setText(QStringLiteral("独自一人"));
  create->groupDesc()->setText(QStringLiteral("只有我"));
  NotificationSpy spy({VQNote::kFriendSendMessageBtnActionNotification});
  create->createBtn()->click();
  ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(stack.api().requestCount("room/member/update"), 0);
}

// The room on the chat service is made before "room/add" is sent, so a refusal must take it down
// again. An empty feature list means the service no longer knows the room. The screen stays open
// with its button enabled, so the user can try again.
TEST_F(GroupScreensTest, ARefusedRoomAddLeavesNoRoomBehind) {
  stack.api().script("room/add", FakeApiScript::envelope(1040301, QStringLiteral("refused")));
  auto* create = overlay<VQCreateGroupViewController>();
  create->groupName()->setText(QStringLiteral("不会有的群"));
  create->groupDesc()->setText(QStringLiteral("描述"));
  create->createBtn()->click();
  ASSERT_TRUE(answered("room/add"));
  const QString jid = stack.api().lastRequest("room/add")->field("jid");
  ASSERT_TRUE(waitFor([&] { return create->createBtn()->isEnabled(); }));
  ASSERT_TRUE(waitFor([&] { return roomFeatures(jid).isEmpty(); }));
  EXPECT_FALSE(VQUserObject::sharedInstance()->getUserById(jid));
  EXPECT_TRUE(create->isVisible());
}

TEST_F(GroupScreensTest, ARoomThatNeverComesUpGivesTheButtonBackWithAReason) {
  VQXMPP::sharedInstance().disconnect();  // offline: the chat service never answers the room
  ASSERT_TRUE(waitFor([] { return VQXMPP::sharedInstance().stream()->state() == QXmppClient::DisconnectedState; }));
  auto* create = overlay<VQCreateGroupViewController>();
  create->groupName()->setText(QStringLiteral("离线的群"));
  create->groupDesc()->setText(QStringLiteral("描述"));
  create->createBtn()->click();
  EXPECT_FALSE(create->createBtn()->isEnabled());
  // The test's scheduler moves the time, so nothing really waits. One millisecond before the limit
  // the button is still locked, and the very next one releases it.
  scheduler.advance(VQCreateGroupViewController::kRoomCreateTimeoutMs - 1);
  EXPECT_FALSE(create->createBtn()->isEnabled());
  scheduler.advance(1);
  EXPECT_TRUE(create->createBtn()->isEnabled());
  EXPECT_EQ(alertTextCount(VQCreateGroupViewController::kCreateTimedOut), 1);
  // The half-made room is let go, and "room/add" was never sent, because that request waits for
  // the chat service to bring the room up.
  EXPECT_FALSE(create->chatRoom());
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(stack.api().requestCount("room/add"), 0);
}

TEST_F(GroupScreensTest, SettingsAlertsWhenNotInTheRoomOrNotAnAdministrator) {
  FakeRoom r;
  addRoom(kThird, {{kMe, 3}, {kOther, 3}}, &r);
  VQMyGroupInfoVC* away = settings(r, nullptr);
  EXPECT_EQ(away->quitBtn()->text(), VQMyGroupInfoVC::kJoinTitle);
  EXPECT_FALSE(away->groupNameEditBtn()->isVisible());
  away->onShowAdd();
  away->onShowDel();
  EXPECT_EQ(alertTextCount(QStringLiteral("不是群成员，没有权限操作")), 2);

  VQRoomPtr room = joined(r);
  VQMyGroupInfoVC* member = settings(r, room.get());
  EXPECT_EQ(member->quitBtn()->text(), VQMyGroupInfoVC::kQuitTitle);
  // The owner kThird counts along with kMe and kOther, which gives three.
  EXPECT_EQ(member->memberNum()->text(), QStringLiteral("群成员(3人)"));
  EXPECT_TRUE(member->roomMemberContentView()->deleteArr().empty());
  member->onShowAdd();
  member->onShowDel();
  EXPECT_EQ(alertCount("VQRoomMemberVC_NotAdminCannotDoThis"), 2);
  EXPECT_FALSE(member->delMode());
}

// The same action opens the name for editing and closes it again, so the calls come in pairs. The
// first pair changes nothing and must send nothing; the second sends the new name.
TEST_F(GroupScreensTest, SettingsSendOnlyRealChanges) {
  storeFriend(kOtherId, QStringLiteral("小红"));
  FakeRoom r;
  addRoom(kMe, {{kOther, 3}}, &r);
  ASSERT_TRUE(rowOf(r)->user->insertRoom());
  VQRoomPtr room = joined(r);
  VQMyGroupInfoVC* s = settings(r, room.get());
  NotificationSpy refresh({VQNote::kMessageListRefresh});
  // An unchanged name sends nothing; a changed one is sent as "roomName", and the answer, which
  // carries the group, renames the conversation row.
  s->groupNameEditBtnAction();
  s->groupNameEditBtnAction();
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(stack.api().requestCount("room/update"), 0);
  s->groupNameEditBtnAction();
  s->groupName()->setText(QStringLiteral("周日爬山"));
  s->groupNameEditBtnAction();
  ASSERT_TRUE(answered("room/update"));
  EXPECT_EQ(stack.api().lastRequest("room/update")->field("roomName"), QStringLiteral("周日爬山"));
  // The answer has only left the server when answered returns. The refresh notification shows that
  // the client has handled it, and only then is the stored name read.
  ASSERT_TRUE(waitFor([&] { return refresh.count() == 1; }));
  EXPECT_EQ(VQUserObject::sharedInstance()->getUserById(r.jid)->userNickname, QStringLiteral("周日爬山"));

  // A picker result with only existing members sends nothing.
  s->onShowAdd();
  ASSERT_TRUE(s->selectUserVC());
  // Confirms the picker without choosing anyone new. With nobody to add, no request may go out.
  s->selectUserVC()->okBtn()->click();
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(stack.api().requestCount("room/member/update"), 0);
}

// The pencil starts the editing and the same pencil ends it, sending the change once: the press
// that ends it must not start it again.
TEST_F(GroupScreensTest, ThePencilEndsTheEditingItStartedAndSendsTheChangeOnce) {
  // Real mouse and key events are used instead of direct calls, because the order of focus change
  // and click is what is tested. Losing the focus may end the editing before the click arrives,
  // and the click must then not open it again.
  FakeRoom r;
  addRoom(kMe, {{kOther, 3}}, &r);
  ASSERT_TRUE(rowOf(r)->user->insertRoom());
  VQRoomPtr room = joined(r);
  VQMyGroupInfoVC* s = settings(r, room.get());
  struct Field {
    QLineEdit* edit;
    QPushButton* pencil;
    const char* field;  // of the "room/update" both send
    int updates;        // "room/update" requests once this field is done
  };
  // The counts run on, as both fields use the same request: the name makes the first
  // "room/update", the notice the second.
  for (const Field& f : {Field{s->groupName(), s->groupNameEditBtn(), "roomName", 1},
                         Field{s->groupNotice(), s->groupNoticeEditBtn(), "notice", 2}}) {
    SCOPED_TRACE(f.field);
    // Pressed as a pointer presses it: the press first moves the focus.
    QTest::mouseClick(f.pencil, Qt::LeftButton);
    ASSERT_FALSE(f.edit->isReadOnly());
    ASSERT_TRUE(f.edit->hasFocus());
    // Selecting everything first makes the typed text replace the old value instead of adding to
    // it.
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("Sunday hike"));
    QTest::mouseClick(f.pencil, Qt::LeftButton);
    EXPECT_TRUE(f.edit->isReadOnly()) << "the press ended the editing";
    ASSERT_TRUE(answered(QStringLiteral("room/update"), f.updates));
    // The request already answered would satisfy the count even if a second one were on its way,
    // so a round trip comes before it is checked.
    ASSERT_TRUE(apiRoundTrip());
    EXPECT_EQ(stack.api().requestCount("room/update"), f.updates);
    EXPECT_EQ(stack.api().lastRequest("room/update")->field(QString::fromLatin1(f.field)), QStringLiteral("Sunday hike"));
  }
}

// A group just made (no message in it yet) is open in the conversations tab; its settings rename
// it: the row stays in the list under the new name, and the open chat is told the name at once.
TEST_F(GroupScreensTest, ARenamedGroupKeepsItsRowAndTheOpenChatTakesTheName) {
  FakeRoom r;
  addRoom(kMe, {{kOther, 3}}, &r);
  ASSERT_TRUE(rowOf(r)->user->insertRoom());
  VQRoomPtr room = joined(r);
  auto main = std::make_unique<VQMainViewController>();
  VQMainViewHost::setCurrent(main.get());
  VQOverlayHost::cover(window->contentView(), main->view());
  auto* list = qobject_cast<VQMessageViewController*>(main->msgVC());
  ASSERT_TRUE(list);
  // As the creation opens the new group's chat.
  VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, rowOf(r));
  // This pointer is kept from before the rename. Checking it again afterwards shows that the entry
  // an open chat holds was itself updated, not just replaced in the list by a new one.
  const VQMsgAndUserPtr open = list->conversationList()->find(r.jid);
  ASSERT_TRUE(open);
  NotificationSpy spy({VQNote::kMessageListRefresh});

  VQMyGroupInfoVC* s = settings(r, room.get());
  s->groupNameEditBtnAction();
  s->groupName()->setText(QStringLiteral("周日爬山"));
  s->groupNameEditBtnAction();
  ASSERT_TRUE(answered("room/update"));
  ASSERT_TRUE(apiRoundTrip());
  const VQMsgAndUserPtr row = list->conversationList()->find(r.jid);
  ASSERT_TRUE(row) << "the renamed group left the list";
  EXPECT_EQ(row->user->userNickname, QStringLiteral("周日爬山"));
  EXPECT_EQ(VQUserObject::sharedInstance()->getUserById(r.jid)->userNickname, QStringLiteral("周日爬山"));
  EXPECT_EQ(open->user->userNickname, QStringLiteral("周日爬山"));
  // What an open chat pane reads its new header from.
  ASSERT_EQ(spy.count(), 1);
  // The notification carries the renamed row itself, so a listener can take the new name from it
  // without reading the store.
  const VQUserPtr renamed = spy.objects<VQUserPtr>(VQNote::kMessageListRefresh).at(0);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->userId, r.jid);
  EXPECT_EQ(renamed->userNickname, QStringLiteral("周日爬山"));
  main.reset();
}

// A refusal that comes with a message is shown in the service's own words. An answer that is not
// in the expected format, here an HTML page, gives the general server error instead, so that no
// raw page reaches the user.
TEST_F(GroupScreensTest, ASettingTheServerRefusesOrCannotAnswerIsAlerted) {
  FakeRoom r;
  addRoom(kMe, {{kOther, 3}}, &r);
  ASSERT_TRUE(rowOf(r)->user->insertRoom());
  VQRoomPtr room = joined(r);
  VQMyGroupInfoVC* s = settings(r, room.get());
  const struct {
    const char* name;
    FakeApiScript answer;
    QString alert;
  } cases[] = {
      {"refused", FakeApiScript::envelope(0, QStringLiteral("无权修改")), QStringLiteral("无权修改")},
      {"html", FakeApiScript::raw("<html><body>502</body></html>", "text/html"), VQConstant::L("VQServer_ErrorSever")},
  };
  int sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that the wait below cannot be met by the alert of the case before.
    alerts.alerts.clear();
    stack.api().script("room/update", c.answer);
    s->groupNameEditBtnAction();
    // The name must differ each time, since an unchanged one is not sent. The counter also tells
    // answered which request to wait for: 1 for the first case, 2 for the second.
    s->groupName()->setText(QStringLiteral("新名字 %1").arg(++sent));
    s->groupNameEditBtnAction();
    ASSERT_TRUE(answered("room/update", sent));
    ASSERT_TRUE(waitFor([&] { return !alerts.alerts.empty(); }));
    EXPECT_EQ(alerts.texts(), QStringList{c.alert});
  }
}

TEST_F(GroupScreensTest, RemovingAMemberKicksItFromTheRoom) {
  FakeRoom r;
  addRoom(kMe, {{kOther, 3}, {kThird, 2}}, &r);
  VQRoomPtr room = joined(r);
  // The other user has to be in the chat room to be thrown out of it. Its earlier stanzas are then
  // cleared, so that only what follows the removal is searched.
  ASSERT_TRUE(other->joinRoom(stack.roomJidOf(r.jid), kOtherId));
  other->clearReceived();
  VQMyGroupInfoVC* s = settings(r, room.get());
  VQMemberGrid* grid = s->roomMemberContentView();
  ASSERT_EQ(grid->deleteArr().size(), 2u);  // not on my own tile
  // The badges exist from the start but stay hidden until removal mode is switched on.
  EXPECT_FALSE(grid->deleteArr()[0]->isVisible());
  s->onShowDel();
  EXPECT_TRUE(grid->deleteArr()[0]->isVisible());
  QPushButton* badge = nullptr;
  // The badge is found by the member id it carries, as the order of the members is not something
  // to rely on.
  for (QPushButton* b : grid->deleteArr())
    if (b->property("userId").toLongLong() == kOther) badge = b;
  ASSERT_TRUE(badge);
  // Asked first, with cancel as the way out: a cancel removes nobody.
  badge->click();
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts[0].kind, VQAlertService::Kind::Question);
  EXPECT_EQ(alerts.alerts[0].buttons, (QStringList{QStringLiteral("移出群组"), QStringLiteral("取消")}));
  // Index 1 is the second button, cancel. Called without an index, as further down, the helper
  // takes the removal.
  alerts.answerQuestion(1);
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(stack.api().requestCount("room/member/delete"), 0);
  badge->click();
  ASSERT_FALSE(alerts.answerQuestion().isNull());
  ASSERT_TRUE(answered("room/member/delete"));
  EXPECT_EQ(stack.api().lastRequest("room/member/delete")->field("userId"), kOtherId);
  // In the multi-user chat protocol an occupant who is kicked gets an unavailable presence with
  // status code 307. A plain departure lacks that code, so both parts are looked for in the same
  // stanza.
  ASSERT_TRUE(waitFor([&] {
    for (const QString& st : other->stanzas())
      if (st.contains(QStringLiteral("unavailable")) && st.contains(QStringLiteral("307"))) return true;
    return false;
  }));
  // Three tiles, mine and two others, become two once the answer has been handled.
  ASSERT_TRUE(waitFor([&] { return grid->tiles().size() == 2; }));
  EXPECT_TRUE(s->isVisible());
  EXPECT_EQ(alerts.alerts.size(), 2u);  // the two questions only
  EXPECT_TRUE(grid->deleteArr()[0]->isVisible());  // still in removal mode
}

// Guards against keeping the member to remove in one shared place: a second press before the first
// answer would then overwrite the first member, and one of them would be removed twice or not at
// all.
TEST_F(GroupScreensTest, EachRemovalAnswerRemovesTheMemberItWasFor) {
  FakeRoom r;
  addRoom(kMe, {{kOther, 3}, {kThird, 3}}, &r);
  VQRoomPtr room = joined(r);
  VQMyGroupInfoVC* s = settings(r, room.get());
  s->onShowDel();
  // Holds the answers back until releaseHeld, so both requests are certain to be open at the same
  // time.
  stack.api().script("room/member/delete", FakeApiScript::modelAfter(-1));
  // Two badges before the first answer: each keeps its own member.
  auto badgeOf = [&](qint64 id) -> QPushButton* {
    for (QPushButton* b : s->roomMemberContentView()->deleteArr())
      if (b->property("userId").toLongLong() == id) return b;
    return nullptr;
  };
  QPushButton* third = badgeOf(kThird);
  ASSERT_TRUE(badgeOf(kOther) && third);
  badgeOf(kOther)->click();
  third->click();
  alerts.answerQuestion();
  alerts.answerQuestion();
  ASSERT_TRUE(waitFor([&] { return stack.api().heldCount() == 2; }));
  QStringList asked;
  for (const auto& req : stack.api().requests("room/member/delete")) asked << req.field("userId");
  // The order of the requests shows which member each answered question stood for: kOther was
  // pressed first and is sent first.
  EXPECT_EQ(asked, (QStringList{kOtherId, kThirdId}));
  stack.api().releaseHeld();
  // Both answers have to take effect, which leaves one of the three members, me.
  ASSERT_TRUE(waitFor([&] { return s->room()->members.size() == 1; }));
  EXPECT_EQ(s->room()->members[0]->userId, kMe);
  EXPECT_EQ(s->roomMemberContentView()->tiles().size(), 1u);
}

TEST_F(GroupScreensTest, QuitAfterTheServiceAgreesAndARefusedQuitKeepsTheHistory) {
  FakeRoom r;
  addRoom(kThird, {{kMe, 3}}, &r);
  auto row = rowOf(r)->user;
  row->content = QStringLiteral("上次说到哪了");
  ASSERT_TRUE(row->insertRoom());
  // One message is put into the group's history, addressed to the room's jid, so that there is
  // something to lose.
  VQMessageObject said;
  said.setType(VQMessageType::kText);
  said.setContent(QStringLiteral("上次说到哪了"));
  said.setFromUserId(kThirdId);
  said.setToUserId(r.jid);
  said.setIsGroup(true);
  said.setTimeSend(1700000000.0);
  said.setMsgId();
  ASSERT_TRUE(said.insert(r.jid));
  // Reads the store anew on each call, so the counts before and after can be compared.
  auto history = [&] { return VQMessageObject::sharedInstance()->fetchMessageListWithUser(r.jid, 0).size(); };
  ASSERT_EQ(history(), 1u);
  VQRoomPtr room = joined(r);

  stack.api().script("room/member/delete", FakeApiScript::envelope(1040302, QStringLiteral("refused")));
  settings(r, room.get())->quitBtn()->click();
  // The helper returns the text of the question it answered, which lets the group's name in it be
  // checked.
  EXPECT_EQ(alerts.answerQuestion(), QStringLiteral("确定退出群组“%1”吗？").arg(rowOf(r)->user->userNickname));
  ASSERT_TRUE(answered("room/member/delete"));
  // The refusal has been sent by now but may not have been handled, so a round trip is made before
  // checking that nothing was touched.
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_TRUE(VQUserObject::sharedInstance()->getUserById(r.jid));
  EXPECT_EQ(history(), 1u);
  EXPECT_TRUE(room->isConnected());
  EXPECT_EQ(alertTextCount(QStringLiteral("退出成功")), 0);

  // Without the script the fake service answers from its model again, and the second quit goes
  // through.
  stack.api().clearScript("room/member/delete");
  NotificationSpy spy({VQNote::kMessageListRefresh, VQNote::kIsHideChatVC});
  VQMyGroupInfoVC* s = settings(r, room.get());
  s->quitBtn()->click();
  alerts.answerQuestion();
  EXPECT_FALSE(s->isVisible());  // closed at once
  ASSERT_TRUE(waitFor([&] { return alertTextCount(QStringLiteral("退出成功")) == 1; }));
  EXPECT_EQ(stack.api().lastRequest("room/member/delete")->field("userId"), kMeId);
  EXPECT_FALSE(VQUserObject::sharedInstance()->getUserById(r.jid));
  EXPECT_EQ(history(), 0u);
  // The order counts as well: the list is refreshed first, then the chat is told to hide, with the
  // room's jid as the object.
  EXPECT_EQ(spy.names(), (QStringList{VQNote::kMessageListRefresh, VQNote::kIsHideChatVC}));
  EXPECT_EQ(spy.objects<QString>(VQNote::kIsHideChatVC)[0], r.jid);
  // Leaving the chat room takes its own exchange with the chat service, so it is waited for
  // separately.
  ASSERT_TRUE(waitFor([&] { return !room->isConnected(); }));
}

// The owner's quit sends "room/delete" for the whole group, where a member's quit sends
// "room/member/delete" for that member alone.
TEST_F(GroupScreensTest, DissolvingDestroysTheRoom) {
  FakeRoom r;
  addRoom(kMe, {{kOther, 3}}, &r);
  ASSERT_TRUE(rowOf(r)->user->insertRoom());
  VQRoomPtr room = joined(r);
  // Shows that the room is known to the chat service now, so that the empty feature list at the
  // end proves it was destroyed.
  ASSERT_FALSE(roomFeatures(r.jid).isEmpty());
  NotificationSpy spy({VQNote::kMessageListRefresh, VQNote::kIsHideChatVC});
  // The owner is told the group goes for everyone, and a cancel keeps it.
  settings(r, room.get())->quitBtn()->click();
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts[0].kind, VQAlertService::Kind::Question);
  EXPECT_EQ(alerts.alerts[0].buttons, (QStringList{QStringLiteral("解散群组"), QStringLiteral("取消")}));
  alerts.answerQuestion(1);
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(stack.api().requestCount("room/delete"), 0);
  settings(r, room.get())->quitBtn()->click();
  alerts.answerQuestion();
  ASSERT_TRUE(waitFor([&] { return alertTextCount(QStringLiteral("退出成功")) == 1; }));
  EXPECT_EQ(alerts.alerts.back().kind, VQAlertService::Kind::Information);
  EXPECT_EQ(stack.api().requestCount("room/delete"), 1);
  // One refresh and one hide, and nothing from the cancelled attempt.
  EXPECT_EQ(spy.count(), 2);
  EXPECT_FALSE(VQUserObject::sharedInstance()->getUserById(r.jid));
  ASSERT_TRUE(waitFor([&] { return roomFeatures(r.jid).isEmpty(); }));
}

TEST_F(GroupScreensTest, JoinButtonOfTheSettingsNeverQuits) {
  FakeRoom r;
  addRoom(kMe, {{kOther, 3}}, &r);
  VQMyGroupInfoVC* s = settings(r, nullptr);  // not in the room: the button offers to join
  NotificationSpy spy({VQNote::kFriendSendMessageBtnActionNotification});
  s->quitBtn()->click();
  ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
  EXPECT_EQ(stack.api().requestCount("room/delete"), 0);
  EXPECT_EQ(stack.api().requestCount("room/member/delete"), 0);
  ASSERT_TRUE(waitFor([&] { return stack.api().requestCount("room/member/update") == 1; }));
  EXPECT_EQ(stack.api().lastRequest("room/member/update")->field("userId"), kMeId);
  EXPECT_TRUE(VQUserObject::sharedInstance()->getUserById(r.jid));
}

// The main window with this folder's groups-tab pane.
class GroupPaneFactory : public VQStandInScreenFactory {
 public:
  // Only this pane is the real one; the other screens of the main window still come from the base
  // factory.
  VQBaseViewController* makeGroupInfoViewController(QWidget* parent) override {
    return new VQGroupInfoViewController(parent);
  }
};

// Takes the pane through its states: empty, still empty for a row it cannot use, showing a group,
// covered and uncovered, and finally joining. The stored row starts with a text and 4 unread
// messages, so that a join which wrote a fresh row over it would be noticed.
TEST_F(GroupScreensTest, InfoPaneShowsTheGroupAndJoiningKeepsTheConversation) {
  FakeRoom r;
  addRoom(kThird, {{kMe, 3}, {kOther, 3}, {kThird, 1}}, &r);
  auto stored = rowOf(r)->user;
  stored->content = QStringLiteral("明天见");
  stored->type = 1;
  stored->timeSend = 1700000000.0;
  stored->msgsNew = 4;
  ASSERT_TRUE(stored->insertRoom());

  // The row as the join left it, read when the chat is asked for, before the conversation list
  // opens the chat (which clears the unread count, as opening any conversation does).
  QObject probe;
  // Filled by the observer below. It is registered before the main window is built; registered
  // later, it might read the row only after the unread count was cleared.
  VQUserPtr atJoin;
  VQNotificationCenter::defaultCenter().addObserver(&probe, VQNote::kFriendSendMessageBtnActionNotification,
                                                    [&](const VQNotification&) {
                                                      atJoin = VQUserObject::sharedInstance()->getUserById(r.jid);
                                                    });
  GroupPaneFactory factory;
  // The factory is installed before the main window exists, so that the window gets its groups
  // pane from it.
  VQScreenFactory::setCurrent(&factory);
  auto main = std::make_unique<VQMainViewController>();
  VQMainViewHost::setCurrent(main.get());
  VQOverlayHost::cover(window->contentView(), main->view());
  main->groupBtnAction();
  auto* pane = qobject_cast<VQGroupInfoViewController*>(main->groupInfoVC());
  ASSERT_TRUE(pane);
  EXPECT_TRUE(pane->emptyView()->isVisible());

  // A row without a server room id is not acted on.
  auto noId = rowOf(r);
  noId->user->roomId.clear();
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification, VQSelectionPayload::make(noId, true));
  EXPECT_FALSE(pane->userObj());

  VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification, VQSelectionPayload::make(rowOf(r), true));
  EXPECT_FALSE(pane->emptyView()->isVisible());
  EXPECT_EQ(pane->sendBtn()->text(), QStringLiteral("加入并聊天"));
  EXPECT_EQ(pane->groupName()->text(), QStringLiteral("群名: 周末爬山"));
  // The members come with the service's answer, while the group's name is shown at once from the
  // row.
  ASSERT_TRUE(waitFor([&] { return pane->roomMemberContentView()->tiles().size() == 3; }));
  EXPECT_EQ(pane->memberNum()->text(), QStringLiteral("共3人"));
  EXPECT_TRUE(pane->roomMemberContentView()->deleteArr().empty());

  // The group's conversation deleted elsewhere covers the pane; another one uncovers it.
  VQNotificationCenter::defaultCenter().post(VQNote::kIsHideChatVC, r.jid);
  EXPECT_TRUE(pane->emptyView()->isVisible());
  VQNotificationCenter::defaultCenter().post(VQNote::kIsHideChatVC, QStringLiteral("100009"));
  EXPECT_FALSE(pane->emptyView()->isVisible());

  // Joining: the chat opens (the main window then leaves the groups tab) and the row keeps its
  // conversation.
  ASSERT_FALSE(VQXMPP::sharedInstance().roomPool()->getRoom(r.jid));
  NotificationSpy spy({VQNote::kFriendSendMessageBtnActionNotification});
  pane->sendBtn()->click();
  ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
  ASSERT_TRUE(waitFor([&] { return stack.api().requestCount("room/member/update") == 1; }))
      << stack.api().requests().size();
  EXPECT_EQ(stack.api().lastRequest("room/member/update")->field("userId"), kMeId);
  const VQUserPtr after = atJoin;
  ASSERT_TRUE(after);
  EXPECT_EQ(after->content, QStringLiteral("明天见"));
  EXPECT_EQ(after->msgsNew.value_or(0), 4);
  EXPECT_EQ(after->roomId, r.id);

  // The window goes before the factory is unset. The factory is a local object, so it must not
  // stay installed after this test returns.
  main.reset();
  VQScreenFactory::setCurrent(nullptr);
}
// The main window with the groups tab chosen and a group picked in it.
class GroupsTabTest : public GroupScreensTest {
 protected:
  // The main window lies over the fixture's window and the base class takes that one down, so it
  // is released first. Doing this here also covers a test that stops early at a failed assertion.
  void TearDown() override {
    main.reset();
    VQScreenFactory::setCurrent(nullptr);
    GroupScreensTest::TearDown();
  }
  // The pane once it shows r with its members.
  VQGroupInfoViewController* pick(const FakeRoom& r) {
    // Returns null when the groups tab does not hold the real pane, which callers must assert. A
    // member list that does not arrive is recorded as a failure, but the pane is still returned.
    VQScreenFactory::setCurrent(&factory);
    main = std::make_unique<VQMainViewController>();
    VQMainViewHost::setCurrent(main.get());
    VQOverlayHost::cover(window->contentView(), main->view());
    main->groupBtn()->click();
    auto* info = qobject_cast<VQGroupInfoViewController*>(main->groupInfoVC());
    if (!info) return nullptr;
    VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification, VQSelectionPayload::make(rowOf(r), true));
    EXPECT_TRUE(waitFor([&] { return info->roomMemberContentView()->tiles().size() == size_t(r.members.size()); }));
    return info;
  }
  // Declared before main, so it is destroyed after it.
  GroupPaneFactory factory;
  std::unique_ptr<VQMainViewController> main;
};

// The user picks a group in the groups tab, presses "加入并聊天" and goes to the contacts tab before
// the room has answered; coming back later finds the group still chosen.
TEST_F(GroupsTabTest, ThePaneAndItsJoinSurviveATabSwitch) {
  FakeRoom r;
  addRoom(kThird, {{kOther, 3}, {kThird, 1}}, &r);
  VQGroupInfoViewController* info = pick(r);
  ASSERT_TRUE(info);
  // Becomes null if the pane is deleted, where the plain pointer would be left dangling.
  QPointer<VQBaseViewController> pane = info;

  NotificationSpy spy({VQNote::kFriendSendMessageBtnActionNotification});
  info->sendBtn()->click();
  main->friendBtn()->click();
  // An object given to deleteLater lives on until its event is handled. Handling those events here
  // makes a pane dropped by the tab switch disappear now, so the next check can notice it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(pane);
  ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
  EXPECT_EQ(main->showType(), VQShowTypeMessage);  // the chat opened
  ASSERT_TRUE(waitFor([&] { return stack.api().requestCount("room/member/update") == 1; }));
  EXPECT_EQ(stack.api().lastRequest("room/member/update")->field("roomId"), r.id);
  const VQUserPtr row = VQUserObject::sharedInstance()->getUserById(r.jid);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->roomFlag.value_or(0), 1);

  main->groupBtn()->click();
  // It must be the same pane as before, not a new one filled with the same group.
  EXPECT_EQ(main->groupInfoVC(), pane.data());
  EXPECT_TRUE(info->isVisible());
  EXPECT_FALSE(info->emptyView()->isVisible());
  EXPECT_EQ(info->groupName()->text(), QStringLiteral("群名: 周末爬山"));
  EXPECT_EQ(info->roomMemberContentView()->tiles().size(), size_t(r.members.size()));
}

// The service cannot be reached when the join is told to it: the user hears of it.
TEST_F(GroupsTabTest, AMemberUpdateThatCannotBeSentIsAlerted) {
  FakeRoom r;
  addRoom(kThird, {{kOther, 3}, {kThird, 1}}, &r);
  VQGroupInfoViewController* info = pick(r);
  ASSERT_TRUE(info);
  // Scripted only after the pane has loaded, and for this one request, so the join itself still
  // works and just telling the service about it fails.
  stack.api().script("room/member/update", FakeApiScript::drop());
  // Clears what came before, so that the first alert in the list is the one the join caused.
  alerts.alerts.clear();
  info->sendBtn()->click();
  ASSERT_TRUE(waitFor([&] { return !alerts.alerts.empty(); }));
  // Only the beginning is compared, since details of the error may follow the general text.
  EXPECT_TRUE(alerts.alerts[0].text.startsWith(VQConstant::L(QStringLiteral("VQServer_ErrorNetwork"))))
      << alerts.alerts[0].text.toStdString();
}

// Two groups are chosen in quick succession and the first one's answer is held until the second is
// shown. The pane must drop the late answer, or the user would see one group chosen and the
// members of another.
TEST_F(GroupScreensTest, InfoPaneShowsTheGroupChosenLastWhateverAnswerComesLate) {
  FakeRoom first, second;
  addRoom(kThird, {{kMe, 3}, {kOther, 3}}, &first);
  addRoom(kOther, {{kMe, 3}}, &second);
  GroupPaneFactory factory;
  VQScreenFactory::setCurrent(&factory);
  auto main = std::make_unique<VQMainViewController>();
  VQMainViewHost::setCurrent(main.get());
  VQOverlayHost::cover(window->contentView(), main->view());
  main->groupBtnAction();
  auto* pane = qobject_cast<VQGroupInfoViewController*>(main->groupInfoVC());
  ASSERT_TRUE(pane);
  stack.api().script("room/get", FakeApiScript::modelAfter(-1));
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification, VQSelectionPayload::make(rowOf(first), false));
  ASSERT_TRUE(waitFor([&] { return stack.api().heldCount() == 1; }));
  // Lifted before the second choice, so that only the first group's answer is held and the second
  // is answered normally.
  stack.api().clearScript("room/get");
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification, VQSelectionPayload::make(rowOf(second), false));
  ASSERT_TRUE(waitFor([&] { return pane->room() && pane->room()->roomId == second.id; }));
  stack.api().releaseHeld();
  // Gives the released answer time to reach the pane; without it the check could pass before the
  // late answer had arrived.
  ASSERT_TRUE(apiRoundTrip());
  EXPECT_EQ(pane->room()->roomId, second.id);
  // The groups differ in size, three members in the first and two in the second, so a count left
  // over from the wrong group would show.
  EXPECT_EQ(pane->memberNum()->text(), QStringLiteral("共%1人").arg(pane->room()->members.size()));
  main.reset();
  VQScreenFactory::setCurrent(nullptr);
}
}  // namespace
