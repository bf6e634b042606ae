#pragma once
// The middle pane's conversation list until it is built: it does what the main window relies on.
// Once its view loads it sends the unread total of the recent conversations (all but the "10001"
// row) to the main window's badge, and counts again on "kMessageListRefresh" and on every
// announced message. It observes the tab notifications and records them like every stand-in.

#include <QPointer>

#include "VQStandInScreen.h"

class VQMainViewController;

class VQStandInMessageList : public VQStandInScreen {
  Q_OBJECT
 public:
  explicit VQStandInMessageList(VQMainViewController* owner, QWidget* parent = nullptr);

  // The badge total: the stored unread counts of the recent conversations except "10001".
  static int unreadTotal();
  void recount();

 protected:
  void viewDidLoad() override;

 private:
  QPointer<VQMainViewController> owner_;
};
