// The handshake rules the friend screens share, case by case.

#include <gtest/gtest.h>

#include "VQFriendHandshake.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

namespace {
using namespace VQFriendHandshake;
using D = Decision;
using A = RowAction;

// The blacklist flag is tested before the status: with beenBlack true, each listed status gives
// AlertBlacklisted, even -1 and 2. Only with the flag false does the status choose: -1 leads to
// removal from the blacklist, 0 and 1 to AddAttention, 2 to a chat, and the other listed values to
// Nothing.
TEST(HandshakeRulesTest, AddFriendDecisionByBlacklistAndStatus) {
  struct Case {
    bool beenBlack;
    int status;
    Decision want;
  };
  const Case cases[] = {
      {true, -4, D::AlertBlacklisted}, {true, -1, D::AlertBlacklisted}, {true, 0, D::AlertBlacklisted},
      {true, 1, D::AlertBlacklisted},  {true, 2, D::AlertBlacklisted},  {true, 8, D::AlertBlacklisted},
      {false, -1, D::RemoveFromBlacklist}, {false, 0, D::AddAttention}, {false, 1, D::AddAttention},
      {false, 2, D::OpenChat},         {false, -4, D::Nothing},         {false, -3, D::Nothing},
      {false, 8, D::Nothing},          {false, 9, D::Nothing},          {false, 5, D::Nothing},
  };
  for (const Case& c : cases) {
    // The rows share one EXPECT line, so the trace is what tells which row failed. EXPECT_EQ does
    // not stop the test, so the later rows still run.
    SCOPED_TRACE(testing::Message() << "beenBlack " << c.beenBlack << " status " << c.status);
    EXPECT_EQ(addFriendDecision(c.beenBlack, c.status), c.want);
  }
}

// The reply is read in two steps: answerType turns the JSON into a number, then attentionMessage
// maps that number to 508 for 2 and 4, and to 500 for the other rows.
TEST(HandshakeRulesTest, AttentionAnswerSendsAddFriendOnlyForTypesTwoAndFour) {
  struct Case {
    std::optional<int> type;
    int message;
  };
  const Case cases[] = {{std::nullopt, 500}, {0, 500}, {1, 500}, {2, 508}, {3, 500}, {4, 508}};
  for (const Case& c : cases) {
    QJsonObject data;
    // For nullopt the key is left out altogether, so that row checks a reply without a type, which
    // ends at 500 just as type 0 does.
    if (c.type) data.insert(QStringLiteral("type"), *c.type);
    // -99 is only a label in the trace for the row without a type; it never reaches the rule.
    SCOPED_TRACE(c.type ? *c.type : -99);
    EXPECT_EQ(attentionMessage(answerType(&data)), c.message);
  }
  // A null pointer is valid input and reads as type 0, so callers need no check of their own when
  // there is no reply object.
  EXPECT_EQ(answerType(nullptr), 0);
  const QJsonObject asText{{"type", "4"}};
  EXPECT_EQ(answerType(&asText), 4);  // a number sent as text
}

TEST(HandshakeRulesTest, PassRuleDecidesPerAnswerAndRow) {
  // A later answer of type 1 for another row is no pass, whatever was passed before.
  EXPECT_EQ(passMessage(2, -4), 501);
  // Types 2 and 4 pass with the row statuses tried here, -4 and 0. Type 1 depends on the row:
  // status 2 gives 501, while -4 gives 0, meaning no pass message.
  EXPECT_EQ(passMessage(4, 0), 501);
  EXPECT_EQ(passMessage(1, -4), 0);
  EXPECT_EQ(passMessage(0, 1), 0);
  EXPECT_EQ(passMessage(1, 2), 501);
}

TEST(HandshakeRulesTest, FriendActionsAnswerWithTheirMessage) {
  EXPECT_EQ(messageAfterAnswer(FriendAction::DeleteFriend), 505);
  EXPECT_EQ(messageAfterAnswer(FriendAction::AddBlacklist), 507);
  EXPECT_EQ(messageAfterAnswer(FriendAction::RemoveBlacklist), 509);
  // AddAttention has no fixed message, hence 0: its message depends on the type in the answer,
  // which attentionMessage turns into 500 or 508.
  EXPECT_EQ(messageAfterAnswer(FriendAction::AddAttention), 0);
}

TEST(HandshakeRulesTest, OneAlertPerDeliveredType) {
  // An empty key means the type raises no alert. QString compares null and empty strings as equal,
  // so either form satisfies these rows.
  const std::pair<int, const char*> cases[] = {
      {500, "VQAlert_SayHiOK"},      {501, ""}, {502, ""}, {503, ""}, {504, "VQAlert_CencalFollow"},
      {505, "VQAlert_DeleteFirend"}, {506, ""}, {507, "VQAlert_AddBlackList"},
      {508, "VQFriendObject_AddedFriend"}, {509, "VQAlert_MoveBlackList"}, {1, ""}};
  for (const auto& [type, key] : cases) {
    SCOPED_TRACE(type);
    EXPECT_EQ(receiptAlertKey(type, false), QString::fromLatin1(key));
  }
  // The second argument silences 508 but leaves 500 alone, so it must not be treated as a general
  // mute.
  EXPECT_TRUE(receiptAlertKey(508, true).isEmpty());
  EXPECT_EQ(receiptAlertKey(500, true), QStringLiteral("VQAlert_SayHiOK"));
}

TEST(HandshakeRulesTest, SpecialAccountOnlyWhenSetAndEqual) {
  const QString phone = QStringLiteral("13800000001");
  EXPECT_FALSE(VQServer::isSpecialAccount(phone));  // no special account by default
  // With nothing stored, a plain comparison could match an empty phone to an empty setting. That
  // is why being set is a condition of its own, and why these two checks come before setObject.
  EXPECT_FALSE(VQServer::isSpecialAccount(QString()));
  VQUserDefaults::standard().setObject(VQDefaultsKey::specialAccountTelephone, phone);
  EXPECT_TRUE(VQServer::isSpecialAccount(phone));
  EXPECT_FALSE(VQServer::isSpecialAccount(QStringLiteral("13800000002")));
  EXPECT_FALSE(VQServer::isSpecialAccount(QString()));
}

TEST(HandshakeRulesTest, ReceiptReactionsOfEachScreen) {
  using S = Screen;
  Reaction none;
  // The arguments are positional: two statuses, the blacklist change, the tip, then the three
  // flags. An empty optional and 0 are different results, so make(n, 0, 0, 0, ...) sets
  // friendStatus and tip to 0 but leaves targetStatus unset.
  auto make = [](std::optional<int> target, std::optional<int> friendStatus, int black, std::optional<int> tip,
                 bool reload, bool placeholder, bool title) {
    Reaction r;
    r.targetStatus = target, r.friendStatus = friendStatus, r.blacklist = black, r.tip = tip;
    r.reload = reload, r.showPlaceholder = placeholder, r.titleSendMessage = title;
    return r;
  };
  const std::nullopt_t n = std::nullopt;
  struct Case {
    Screen screen;
    int type;
    bool addressed;
    Reaction want;
  };
  // Being addressed matters differently per screen. On the contacts list an addressed 507 gives
  // target -1, blacklist +1 and a reload; unaddressed, only the reload is left. Type 504 is the
  // exception there and gives nothing when unaddressed. In the unaddressed rows of the other
  // screens nothing happens at all.
  const Case cases[] = {
      // contacts list: reloads even for another target
      {S::ContactsList, 500, true, none},
      {S::ContactsList, 504, true, make(0, n, 0, 0, false, false, false)},
      {S::ContactsList, 504, false, none},
      {S::ContactsList, 505, true, make(0, n, 0, n, true, false, false)},
      {S::ContactsList, 505, false, make(n, n, 0, n, true, false, false)},
      {S::ContactsList, 507, true, make(-1, n, +1, n, true, false, false)},
      {S::ContactsList, 507, false, make(n, n, 0, n, true, false, false)},
      {S::ContactsList, 509, true, make(2, n, -1, 2, true, false, false)},
      {S::ContactsList, 509, false, make(n, n, 0, n, true, false, false)},
      {S::ContactsList, 508, true, none},
      {S::ContactsList, 501, true, none},
      // info pane: only for the shown contact
      {S::InfoPane, 507, true, make(-1, -1, +1, n, false, true, false)},
      {S::InfoPane, 504, true, make(n, 0, 0, 0, false, false, false)},
      {S::InfoPane, 505, true, make(n, 0, 0, n, false, true, false)},
      {S::InfoPane, 509, true, make(2, 2, -1, n, false, false, true)},
      {S::InfoPane, 509, false, none},
      {S::InfoPane, 508, true, none},
      {S::InfoPane, 500, true, none},
      // search overlay
      {S::Search, 507, true, make(-1, -1, +1, n, true, false, false)},
      {S::Search, 504, true, make(n, 0, 0, 0, false, false, false)},
      {S::Search, 505, true, make(n, 0, 0, n, false, false, false)},
      {S::Search, 509, true, make(n, 2, -1, n, true, false, false)},
      {S::Search, 508, true, make(n, n, 0, n, true, false, false)},
      {S::Search, 508, false, none},
      {S::Search, 500, true, none},
      // profile card
      {S::ProfileCard, 507, true, make(-1, n, +1, n, false, false, false)},
      {S::ProfileCard, 504, true, make(0, n, 0, 0, false, false, false)},
      {S::ProfileCard, 509, true, make(2, 2, -1, n, false, false, true)},
      {S::ProfileCard, 505, true, none},
      {S::ProfileCard, 507, false, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << int(c.screen) << " type " << c.type << " addressed " << c.addressed);
    // EXPECT_TRUE reports only true or false, not the fields that differ, so the trace above is
    // needed to find the row.
    EXPECT_TRUE(receiptReaction(c.screen, c.type, c.addressed) == c.want);
  }
}

TEST(HandshakeRulesTest, VerificationRowButtonsAndStoredStatus) {
  const QString P = QStringLiteral("VQ_Pass"), Tk = QStringLiteral("VQ_Talk"), H = QStringLiteral("VQ_SayHi"),
                F = QStringLiteral("VQ_AddFriend"), At = QStringLiteral("VQ_Attion"), E;
  struct Case {
    bool mine;
    int type;
    int status;
    QString left;
    RowAction leftAction;
    QString right;
    RowAction rightAction;
    // Empty means the row's status is not to be changed. Only type 500 stores one: -3 when mine is
    // true, -4 otherwise.
    std::optional<int> stored;
  };
  const std::nullopt_t n = std::nullopt;
  // For type 502 the status decides the left button: -4 gives VQ_Pass beside VQ_Talk, while -3 or
  // 1 leaves VQ_Talk alone. For 504 and 506 with mine false, 0 gives SeeHim, 1 gives SayHello, and
  // the other statuses tried give no button; with mine true, status 0 gives none either.
  const Case cases[] = {
      {true, 500, 0, E, A::None, E, A::None, -3},
      {true, 500, 2, E, A::None, E, A::None, -3},
      {true, 501, 0, E, A::None, E, A::None, n},
      {true, 502, -4, P, A::AddFriend, Tk, A::Feedback, n},
      {true, 502, -3, E, A::None, Tk, A::Feedback, n},
      {true, 503, 0, H, A::SayHello, E, A::None, n},
      {true, 504, 0, E, A::None, E, A::None, n},
      {true, 506, 0, E, A::None, E, A::None, n},
      {true, 509, 0, E, A::None, E, A::None, n},
      {false, 500, 0, P, A::AddFriend, Tk, A::Feedback, -4},
      {false, 501, 0, E, A::None, E, A::None, n},
      {false, 502, -4, P, A::AddFriend, Tk, A::Feedback, n},
      {false, 502, 1, E, A::None, Tk, A::Feedback, n},
      {false, 503, 1, F, A::AddFriend, E, A::None, n},
      {false, 504, 0, At, A::SeeHim, E, A::None, n},
      {false, 504, 1, H, A::SayHello, E, A::None, n},
      {false, 504, 2, E, A::None, E, A::None, n},
      {false, 506, 0, At, A::SeeHim, E, A::None, n},
      {false, 506, 1, H, A::SayHello, E, A::None, n},
      {false, 506, -1, E, A::None, E, A::None, n},
      {false, 505, 0, E, A::None, E, A::None, n},
      {false, 507, 0, E, A::None, E, A::None, n},
      {false, 508, 0, E, A::None, E, A::None, n},
      {false, 509, 0, E, A::None, E, A::None, n},
      {false, 1, 0, E, A::None, E, A::None, n},
      {true, 600, 0, E, A::None, E, A::None, n},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mine " << c.mine << " type " << c.type << " status " << c.status);
    const RowButtons got = verificationRow(c.mine, c.type, c.status);
    // Key and action are checked apart because one action can carry different labels: AddFriend
    // appears under VQ_Pass for 500 and 502, but under VQ_AddFriend for 503.
    EXPECT_EQ(got.leftKey, c.left);
    EXPECT_EQ(got.left, c.leftAction);
    EXPECT_EQ(got.rightKey, c.right);
    EXPECT_EQ(got.right, c.rightAction);
    EXPECT_EQ(got.newStatus, c.stored);
  }
}

TEST(HandshakeRulesTest, ProfileCardTitlesAndSexTexts) {
  // The flag turns the titles for 0 and 2 into TO_BLACKLIST, but -1 keeps its cancel title either
  // way. Statuses 8 and -3 have no title, so the key is empty.
  const std::tuple<int, bool, const char*> titles[] = {
      {0, false, "VQ_AddFriend"},      {1, false, "VQ_AddFriend"},   {0, true, "TO_BLACKLIST"},
      {2, false, "VQUserInfoVC_SendMseeage"}, {2, true, "TO_BLACKLIST"},
      {-1, false, "VQUserInfoVC_CancelBlackList"}, {-1, true, "VQUserInfoVC_CancelBlackList"},
      {8, false, ""}, {-3, true, ""}};
  for (const auto& [status, black, key] : titles) {
    SCOPED_TRACE(testing::Message() << status << " " << black);
    EXPECT_EQ(profileButtonKey(status, black), QString::fromLatin1(key));
  }
  EXPECT_EQ(sexText(std::nullopt), QStringLiteral("VQ_Wuman"));
  EXPECT_EQ(sexText(0), QStringLiteral("VQ_Wuman"));
  EXPECT_EQ(sexText(1), QStringLiteral("VQ_Man"));
  EXPECT_EQ(sexText(2), QString(""));
  // 9999 and 10000 pin the edge where the text changes from empty to dashes. A missing value reads
  // like 0.
  EXPECT_EQ(sexText(9999), QString(""));
  EXPECT_EQ(sexText(10000), QStringLiteral("--"));
  EXPECT_EQ(birthdayText(std::nullopt), QStringLiteral("出生日期: --"));
  EXPECT_EQ(birthdayText(0.0), QStringLiteral("出生日期: --")) << "the service's 0 is no birthday";
  EXPECT_EQ(birthdayDate(std::nullopt), QStringLiteral("--"));
  EXPECT_EQ(birthdayDate(0.0), QStringLiteral("--"));
}

TEST(HandshakeRulesTest, SystemAccountsByStatusOrId) {
  VQUserObject user;
  // Status 2 keeps the status rule out of play, so the id alone must decide. 10000 and 10099 are
  // the accepted ends of the range tried here, and 10100 below is the first id past it.
  for (const char* id : {"10000", "10001", "10099"}) {
    user.userId = QString::fromLatin1(id);
    user.status = 2;
    EXPECT_TRUE(isSystemAccount(user)) << id;
  }
  user.userId = QStringLiteral("10100");
  EXPECT_FALSE(isSystemAccount(user));
  // The id is still 10100, which was just refused, so this shows that status 8 is enough by
  // itself.
  user.status = 8;
  EXPECT_TRUE(isSystemAccount(user));
}
}  // namespace
