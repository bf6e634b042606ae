#pragma once
// The screens with the whole service: a private Prosody and the fake API on loopback, the real
// session signed in as kMe, the store of kMe, a shown window, and another signed-in user (kOther)
// as an XMPP peer that does what that user's client does: its service calls go to the same fake
// API model, and its messages are the bodies that client sends.

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CustomWindow.h"
#include "RecordingDoubles.h"
#include "ServiceStack.h"
#include "VQBaseViewController.h"
#include "VQClock.h"
#include "VQCredentialStore.h"
#include "VQOverlayHost.h"
#include "VQScheduler.h"

class VQFriendViewController;

class SessionScreensFixture : public ::testing::Test {
 protected:
  static constexpr qint64 kMe = 100001;
  static constexpr qint64 kOther = 100002;
  static constexpr qint64 kThird = 100003;
  static inline const QString kMeId = QStringLiteral("100001");
  static inline const QString kOtherId = QStringLiteral("100002");
  static inline const QString kThirdId = QStringLiteral("100003");
  static inline const QString kPassword = QStringLiteral("secret");

  SessionScreensFixture();
  ~SessionScreensFixture() override;
  void SetUp() override;
  void TearDown() override;

  static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 15000); }
  // Lays a new screen over the window, as the main view would hold it.
  template <class Screen>
  Screen* overlay() {
    auto* s = new Screen;
    screens.emplace_back(s);
    VQOverlayHost::cover(window->contentView(), s->view());
    return s;
  }
  int alertCount(const QString& key) const;
  int alertTextCount(const QString& text) const { return int(alerts.texts().count(text)); }
  static int contactStatus(const QString& id);
  static QString json(const QJsonObject& o);
  // A message of the given type from the other user, as its client builds one.
  QString otherSends(int type, const QString& content = QString());
  std::optional<QXmppMessage> otherGets(int type);
  bool storedText(const QString& peer, const QString& text);
  // The room's features on the MUC service ("muc_persistent", ...); empty when there is no room.
  QStringList roomFeatures(const QString& roomJid);

  VQManualClock clock;
  VQManualScheduler scheduler{&clock};
  VQMemoryCredentialStore credentials;
  RecordingAlertService alerts;
  ServiceStack stack;
  std::unique_ptr<CustomWindow> window;
  std::unique_ptr<XmppPeer> other;
  std::unique_ptr<VQFriendViewController> contacts;
  std::vector<std::unique_ptr<VQBaseViewController>> screens;
};
