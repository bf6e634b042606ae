/*
 * Writes joined groups to the contact table. storeJoinedRoom looks the row up by userId and either
 * inserts a groupCopy or overwrites four fields of the stored row, leaving its key alone.
 * memberUpdateReceiver supplies a QObject that does not depend on a screen.
 */
#include "VQGroupRows.h"

#include <QCoreApplication>
#include <QPointer>

#include "VQServerResult.h"

namespace VQGroupRows {

namespace {
class MemberUpdateReceiver : public QObject, public VQServerResult {
 public:
  using QObject::QObject;
  // Nobody else would tell the user that the service never heard of the membership.
  int didServerConnectError(VQConnection*, const VQConnection::Error&) override { return 1; }
};
}  // namespace

QObject* memberUpdateReceiver() {
  static QPointer<QObject> receiver;
  // The application owns the receiver. The QPointer turns null when it is destroyed, so a later
  // call builds a new one instead of returning a dangling pointer.
  if (!receiver) receiver = new MemberUpdateReceiver(QCoreApplication::instance());
  return receiver;
}

VQUserPtr groupCopy(const VQUserObject& group) {
  auto row = std::make_shared<VQUserObject>();
  row->userNickname = group.userNickname;
  row->userId = group.userId;
  row->userDescription = group.userDescription;
  row->roomId = group.roomId;
  row->showRead = group.showRead;
  return row;
}

void storeJoinedRoom(const VQUserObject& group) {
  const VQUserPtr stored = VQUserObject::sharedInstance()->getUserById(group.userId);
  if (!stored) {
    groupCopy(group)->insertRoom();
    return;
  }
  stored->userNickname = group.userNickname;
  stored->userDescription = group.userDescription;
  stored->roomId = group.roomId;
  stored->showRead = group.showRead;
  stored->update();
}

}  // namespace VQGroupRows
