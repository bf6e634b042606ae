#pragma once
// The questions asked before a step that cannot be undone. Each names what will happen, offers
// that step and "取消", and defaults to "取消": yes runs only when the step's own button is pressed.

#include <QString>

#include <functional>

namespace VQConfirm {
// The owner's quit: the group goes for every member.
void dissolveGroup(const QString& groupName, std::function<void()> yes);
void quitGroup(const QString& groupName, std::function<void()> yes);
void removeMember(const QString& memberName, std::function<void()> yes);
void deleteFriend(const QString& friendName, std::function<void()> yes);
// The conversation and its history go from this computer.
void deleteConversation(const QString& peerName, std::function<void()> yes);

inline const QString kCancel = QStringLiteral("取消");
}  // namespace VQConfirm
