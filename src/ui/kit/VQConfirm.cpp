/*
 * Words the confirmation questions: each public function puts the quoted name into its sentence
 * and hands it, with the step's button title, to ask(), which shows it through the current alert
 * service.
 */
#include "VQConfirm.h"

#include <QStringList>

#include "VQAlertService.h"

namespace VQConfirm {
namespace {
void ask(const QString& text, const QString& step, std::function<void()> yes) {
  VQAlertService::current().ask(text, {step, kCancel}, [yes = std::move(yes)](int index) {
    // The index is the place in the button list above: 0 is the step, 1 is kCancel. An empty yes
    // is skipped, because calling an empty std::function throws.
    if (index == 0 && yes) yes();
  });
}
// A name as a question shows it; an empty one is left out.
QString quoted(const QString& name) { return name.isEmpty() ? QString() : QStringLiteral("“%1”").arg(name); }
}  // namespace

void dissolveGroup(const QString& groupName, std::function<void()> yes) {
  // An empty name leaves nothing in place of %1. The name goes in by the last arg(), so a "%1"
  // inside it is not replaced again.
  ask(QStringLiteral("你是群主，退出即解散群组%1，所有成员都将被移出。确定解散群组吗？").arg(quoted(groupName)),
      QStringLiteral("解散群组"), std::move(yes));
}

void quitGroup(const QString& groupName, std::function<void()> yes) {
  ask(QStringLiteral("确定退出群组%1吗？").arg(quoted(groupName)), QStringLiteral("退出群组"), std::move(yes));
}

void removeMember(const QString& memberName, std::function<void()> yes) {
  ask(QStringLiteral("确定将%1移出群组吗？").arg(quoted(memberName)), QStringLiteral("移出群组"), std::move(yes));
}

void deleteFriend(const QString& friendName, std::function<void()> yes) {
  ask(QStringLiteral("确定删除好友%1吗？").arg(quoted(friendName)), QStringLiteral("删除好友"), std::move(yes));
}

void deleteConversation(const QString& peerName, std::function<void()> yes) {
  ask(QStringLiteral("确定删除与%1的会话吗？聊天记录也将一并删除。").arg(quoted(peerName)), QStringLiteral("删除"),
      std::move(yes));
}
}  // namespace VQConfirm
