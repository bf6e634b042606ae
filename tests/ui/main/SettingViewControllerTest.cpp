/*
 * Drives the settings panel against the fake API, checking how the friend-verification combo
 * follows the server and how a choice is sent back. Each test starts signed in as kMe and opens
 * the panel over a host widget that covers the window's content. Answers come from the fake's user
 * model unless a test scripts them. Requests are asynchronous, so the tests wait for a visible
 * effect before they check the rest.
 */
#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

#include "ScreenFixture.h"
#include "VQConstant.h"
#include "VQOverlayHost.h"
#include "VQServer.h"
#include "VQSettingViewController.h"
#include "VQUserDefaults.h"

namespace {
class SettingViewControllerTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    signIn(kMe);
    // A child of the window's content view, so it is deleted with the window and needs no cleanup
    // here.
    host = new QWidget(window->contentView());
    VQOverlayHost::cover(window->contentView(), host);
  }
  void TearDown() override {
    // Must come before the base teardown. An open panel is a child of the host, so destroying the
    // window first would delete it and leave the unique_ptr to delete it again.
    panel.reset();
    ScreenFixture::TearDown();
  }
  // Replaces and deletes any earlier panel, so a reference from a previous call is no longer valid
  // afterwards.
  VQSettingViewController& open() {
    panel = std::make_unique<VQSettingViewController>();
    VQOverlayHost::cover(host, panel->view());
    return *panel;
  }
  // Opens the panel and waits for the settings.
  VQSettingViewController& openAnswered() {
    VQSettingViewController& p = open();
    // The combo is enabled once the settings have arrived, which makes it the signal to wait for.
    EXPECT_TRUE(waitFor([&] { return p.firendVerify()->isEnabled(); }));
    return p;
  }
  // The user picks an item, as the combo box reports it.
  void choose(int index) {
    panel->firendVerify()->setCurrentIndex(index);
    // QComboBox emits activated only for a user's action, not for setCurrentIndex(), so it is
    // emitted by hand.
    emit panel->firendVerify()->activated(index);
  }
  // Changes the fake's stored user directly, without a request; an open panel does not learn of
  // it.
  void setServer(int verify, int att, int greet) {
    FakeUser* me = api.model().user(kMe);
    me->friendsVerify = verify;
    me->allowAtt = att;
    me->allowGreet = greet;
  }
  int updates() const { return api.requestCount("user/settings/update"); }
  QWidget* host = nullptr;
  std::unique_ptr<VQSettingViewController> panel;
};

TEST_F(SettingViewControllerTest, TheComboFollowsTheServersFriendVerification) {
  // Only 1, as a number or as text, selects item 1. A missing key, 0 and the out-of-range 2 all
  // select item 0.
  const struct {
    const char* name;
    QJsonValue verify;  // Undefined: the key is missing
    int item;
  } cases[] = {{"on", 1, 1},     {"off", 0, 0},   {"missing", QJsonValue::Undefined, 0},
               {"two", 2, 0},    {"text one", "1", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject settings{{"allowAtt", 1}, {"allowGreet", 0}};
    if (!c.verify.isUndefined()) settings.insert("friendsVerify", c.verify);
    api.script("user/settings", FakeApiScript::envelope(1, {}, settings));
    VQSettingViewController& p = openAnswered();
    EXPECT_EQ(p.firendVerify()->currentIndex(), c.item);
    EXPECT_EQ(p.friends(), c.item == 1 ? "1" : "0");
    EXPECT_EQ(p.att(), "1");
    EXPECT_EQ(p.greet(), "0");
    // Shown by the panel itself: nothing is sent.
    EXPECT_EQ(updates(), 0);
  }
  EXPECT_EQ(api.lastRequest("user/settings")->field("userId"), QString::number(kMe));
}

TEST_F(SettingViewControllerTest, AChoiceSendsItWithTheKeptValuesAndTheAnswerIsKept) {
  setServer(0, 1, 0);
  VQSettingViewController& p = openAnswered();
  EXPECT_EQ(p.firendVerify()->itemText(1), QStringLiteral("是"));
  choose(1);
  ASSERT_TRUE(waitFor([&] { return updates() == 1; }));
  auto sent = api.lastRequest("user/settings/update");
  EXPECT_EQ(sent->field("friendsVerify"), "1");
  EXPECT_EQ(sent->field("allowAtt"), "1");
  EXPECT_EQ(sent->field("allowGreet"), "0");
  // The request count rises when the fake receives the update, so the answer needs a wait of its
  // own.
  ASSERT_TRUE(waitFor([&] { return p.dataSorce().value("friendsVerify").toInt() == 1; }));
  EXPECT_EQ(p.firendVerify()->currentIndex(), 1);

  choose(0);
  ASSERT_TRUE(waitFor([&] { return updates() == 2; }));
  EXPECT_EQ(api.lastRequest("user/settings/update")->field("friendsVerify"), "0");
  EXPECT_EQ(api.model().user(kMe)->friendsVerify, 0);
  EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(SettingViewControllerTest, TheComboWaitsForTheSettingsAndStaysShutWithAnAlertWhenThatRequestFails) {
  // Holds the answer until releaseHeld(), so that the combo can be checked while the request is
  // pending.
  api.script("user/settings", FakeApiScript::modelAfter(-1));
  VQSettingViewController& p = open();
  EXPECT_FALSE(p.firendVerify()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
  api.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return p.firendVerify()->isEnabled(); }));

  const struct {
    const char* name;
    FakeApiScript answer;
    QString alert;
  } cases[] = {
      {"refused", FakeApiScript::envelope(0, QStringLiteral("没有权限")), QStringLiteral("没有权限")},
      {"html", FakeApiScript::raw("<html><body>502 Bad Gateway</body></html>", "text/html"),
       VQConstant::L(QStringLiteral("VQServer_ErrorSever"))},
      {"garbage", FakeApiScript::raw("\x01\x02 not an answer"), VQConstant::L(QStringLiteral("VQServer_ErrorReturn"))},
  };
  // Starts at one for the request already made by the panel above.
  int asked = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.alerts.clear();
    api.script("user/settings", c.answer);
    VQSettingViewController& failed = open();
    ASSERT_TRUE(waitFor([&] { return api.requestCount("user/settings") == asked + 1; }));
    ++asked;
    // A failed panel keeps its combo disabled, just as a waiting one does, so there is no change
    // in it to wait for. An empty connection list shows that the request is over.
    ASSERT_TRUE(waitFor([] { return VQServer::current().arrayConnections().empty(); }));
    EXPECT_FALSE(failed.firendVerify()->isEnabled());
    EXPECT_EQ(failed.firendVerify()->currentIndex(), VQSettingViewController::kVerifyOff);
    // Null rather than "0": no value was taken from the failed answer, although the combo shows
    // the off item.
    EXPECT_TRUE(failed.friends().isNull());
    EXPECT_EQ(alerts.texts(), QStringList{c.alert});
  }
}

TEST_F(SettingViewControllerTest, AFailedUpdatePutsTheServersValueBackAndBothItAndATransportErrorAlert) {
  setServer(1, 1, 1);
  VQSettingViewController& p = openAnswered();
  ASSERT_EQ(p.firendVerify()->currentIndex(), 1);

  api.script("user/settings/update", FakeApiScript::envelope(0, QStringLiteral("更新失败")));
  choose(0);
  // Waits for both, because the combo stands at 0 from the choice until the refusal puts it back
  // to 1.
  ASSERT_TRUE(waitFor([&] { return updates() == 1 && p.firendVerify()->currentIndex() == 1; }));
  EXPECT_EQ(p.friends(), "1");
  EXPECT_EQ(alerts.texts(), QStringList{QStringLiteral("更新失败")});
  alerts.alerts.clear();

  // No answer comes this time, so the alert begins with the network error text instead of a server
  // message.
  api.script("user/settings/update", FakeApiScript::drop());
  choose(0);
  ASSERT_TRUE(waitFor([&] { return alerts.alerts.size() == 1; }));
  EXPECT_EQ(p.firendVerify()->currentIndex(), 1);
  EXPECT_TRUE(alerts.alerts[0].text.startsWith(VQConstant::L(QStringLiteral("VQServer_ErrorNetwork"))));
  // Putting the value back sent nothing more.
  EXPECT_TRUE(VQServer::current().arrayConnections().empty());
}

TEST_F(SettingViewControllerTest, ClosingTakesThePanelOffAndReopeningAsksAgain) {
  VQSettingViewController& p = openAnswered();
  EXPECT_EQ(p.geometry(), host->rect());
  EXPECT_EQ(p.contentView()->parentWidget(), &p);
  p.closeBtnAction();
  EXPECT_FALSE(p.isVisible());
  EXPECT_EQ(p.parentWidget(), nullptr);
  // Changed between the two openings, so the second panel has to fetch the settings anew, making
  // two requests in all.
  setServer(1, 0, 0);
  VQSettingViewController& again = openAnswered();
  EXPECT_EQ(api.requestCount("user/settings"), 2);
  EXPECT_EQ(again.firendVerify()->currentIndex(), 1);
}

TEST_F(SettingViewControllerTest, KeepsTheLocalEncryptionSetting) {
  // Stored locally before the panel is built; the panel must still report it after the server's
  // settings have come in.
  VQUserDefaults::standard().setObject(VQDefaultsKey::isEncrypt, true);
  EXPECT_TRUE(openAnswered().isEncrypt());
}
}  // namespace
