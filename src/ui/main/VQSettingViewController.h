#pragma once
// The privacy settings panel, laid over the whole main view: a dimmed backdrop and a white panel
// whose combo box says whether others need the user's consent to add them as a friend. It reads
// the settings from the server when it opens and sends every change of the user's at once.
//
// The combo box stays disabled until "user/settings" has answered, so no update can carry
// half-known values. A choice made by the user is sent; a value put there by the panel itself
// never is. When an update fails, the box goes back to the value the server last gave.

#include <QComboBox>
#include <QJsonObject>
#include <QPointer>
#include <QString>

#include "VQBaseViewController.h"
#include "VQServerResult.h"

class VQSettingViewController : public VQBaseViewController, public VQServerResult {
  Q_OBJECT
 public:
  static constexpr int kVerifyOn = 1;   // item "是"
  static constexpr int kVerifyOff = 0;  // item "否"

  explicit VQSettingViewController(QWidget* parent = nullptr);
  ~VQSettingViewController() override;

  QWidget* contentView() const { return contentView_; }
  QComboBox* firendVerify() const { return firendVerify_; }

  // The settings object as the server last sent it, and the three values as "1" / "0" (null
  // until the first answer).
  const QJsonObject& dataSorce() const { return dataSorce_; }
  const QString& friends() const { return friends_; }
  const QString& att() const { return att_; }
  const QString& greet() const { return greet_; }
  bool isEncrypt() const { return isEncrypt_; }

  // The user chose an item.
  void firendVerifyAction();
  // Takes the panel off the main view; the main window keeps it until the next opening.
  void closeBtnAction();

 protected:
  void viewDidLoad() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  static QString flag(const QJsonObject& settings, const QString& key);
  void refreshData();
  // Shows what the server last said, without sending anything.
  void showServerValue();
  void settingsAnswered(const QJsonObject* dict);
  void updateAnswered(const QJsonObject* dict);
  void updateFailed();

  QWidget* contentView_ = nullptr;
  QComboBox* firendVerify_ = nullptr;
  QJsonObject dataSorce_;
  QString friends_;
  QString att_;
  QString greet_;
  bool isEncrypt_ = false;
};
