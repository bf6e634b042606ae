#pragma once
// The rules of the friend-request handshake that the friend screens share, as pure functions:
// the add-friend decision, the attention and pass rules, which friend answer sends which
// friend-protocol message, each screen's reaction to a delivered friend message, the one alert a
// delivery gives, the verification row's buttons and the titles and texts the screens show.
//
// The screens apply these results to their own copies. The store writes of a relation change are
// the session's (it has made them before the receipt is posted); a screen changes only its
// in-memory copy and the session's blacklist set.

#include <QJsonObject>
#include <QString>

#include <optional>

#include "VQFriendObject.h"
#include "VQUserBaseObj.h"

class VQUserObject;

namespace VQFriendHandshake {

// What pressing "add" on a user does, given the user's relation status and whether the user has
// the signed-in user on their blacklist.
enum class Decision {
  AlertBlacklisted,     // alert "TO_BLACKLIST", nothing else
  RemoveFromBlacklist,  // "friends/blacklist/delete"; its answer sends 509
  AddAttention,         // "friends/attention/add"; its answer runs the attention rule
  OpenChat,             // store the user (narrowly) and open the conversation
  Nothing,
};
Decision addFriendDecision(bool isBeenBlack, int status);

// The integer "type" of a "friends/attention/add" answer's data; 0 when absent.
int answerType(const QJsonObject* data);
// Types 2 and 4: the two are friends now.
bool answerMakesFriends(int type);
// The attention rule (search and profile card): 508 when the answer makes friends, else 500.
int attentionMessage(int answerType);
// The pass rule (verification list), per answer and per request row: 501 when the answer makes
// friends or the row already holds friendship; 0 (send nothing) otherwise.
int passMessage(int answerType, int rowStatus);
// A friend action a screen asks the server for; its request carries it to its answer.
enum class FriendAction {
  DeleteFriend,     // "friends/delete"
  AddBlacklist,     // "friends/blacklist/add"
  RemoveBlacklist,  // "friends/blacklist/delete"
  AddAttention,     // "friends/attention/add": its answer runs the attention rule
};
// The friend-protocol message that follows a successful friend action of the contacts list and
// the other screens: deleting 505, blacklisting 507, leaving the blacklist 509; 0 for attention.
int messageAfterAnswer(FriendAction action);

// The one alert a delivered friend-protocol message of the signed-in user gives (null: none).
// The 508 alert is left out when the signed-in user is the special account.
QString receiptAlertKey(int type, bool specialAccount);

// The screens that react to a delivered friend-protocol message.
enum class Screen { ContactsList, InfoPane, Search, ProfileCard };
// What a screen does for one delivered message. "addressed" says whether the message went to the
// screen's target: for the contacts list and the search overlay, a message the screen sent itself
// (matched by id); for the info pane and the profile card, the user they show.
struct Reaction {
  std::optional<int> targetStatus;  // the target's status (in memory)
  std::optional<int> friendStatus;  // the screen's working copy
  int blacklist = 0;                // +1 add the target's id to the session's blacklist, -1 remove
  std::optional<int> tip;           // a local relation notice with this status
  bool reload = false;              // redraw what the screen shows of the lists
  bool showPlaceholder = false;     // info pane: cover the details
  bool titleSendMessage = false;    // the button reads "发消息"
  bool operator==(const Reaction& o) const {
    return targetStatus == o.targetStatus && friendStatus == o.friendStatus && blacklist == o.blacklist &&
           tip == o.tip && reload == o.reload && showPlaceholder == o.showPlaceholder &&
           titleSendMessage == o.titleSendMessage;
  }
};
Reaction receiptReaction(Screen screen, int type, bool addressed);

// The verification row's buttons.
enum class RowAction { None, AddFriend, Feedback, SayHello, SeeHim };
struct RowButtons {
  QString leftKey;  // localisation key of the left button's title; empty: hidden
  RowAction left = RowAction::None;
  QString rightKey;
  RowAction right = RowAction::None;
  std::optional<int> newStatus;  // the request row's status to store
  bool operator==(const RowButtons& o) const {
    return leftKey == o.leftKey && left == o.left && rightKey == o.rightKey && right == o.right &&
           newStatus == o.newStatus;
  }
};
RowButtons verificationRow(bool mine, int type, int status);

// The profile card's button title key; null: keep the title it has.
QString profileButtonKey(int friendStatus, bool isBeenBlack);
// The sex text of the card and the info pane: "VQ_Wuman" for 0 (and unset), "VQ_Man" for 1,
// "--" from 10000 on, else empty.
QString sexText(std::optional<int> sex);
// A birthday written "yyyy-MM-dd", or "--" when none is set (absent or 0): the card's date.
QString birthdayDate(std::optional<double> birthday);
// The info pane's birthday line.
QString birthdayText(std::optional<double> birthday);
// The title of a search tile: "发消息" for a friend, "取消黑名单" for a blacklisted user,
// "加为好友" otherwise, from the local lists.
QString searchTileTitle(const QString& userId);

// The service's system accounts (status 8 or 9, or ids 10000 to 10099): no friend actions.
bool isSystemAccount(const VQUserBaseObj& user);
bool isSystemId(const QString& userId);

// The special-account rule: the signed-in user's telephone is the configured special account.
bool signedInAsSpecialAccount();

// Writes a user reached through the add-friend decision to the contact table without disturbing
// an existing row: inserted when missing, else only its nickname and status are changed, so the
// conversation's summary and unread count survive.
void storeFriendNarrowly(const VQUserObject& user);

}  // namespace VQFriendHandshake
