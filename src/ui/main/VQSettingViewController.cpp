#include "VQSettingViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "VQOverlayHost.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQValueReader.h"
#include "VQEscapeClose.h"

namespace {
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
constexpr int kPanelWidth = 340;
constexpr int kPanelHeight = 140;
}  // namespace

VQSettingViewController::VQSettingViewController(QWidget* parent) : VQBaseViewController(parent) {
  setObjectName(QStringLiteral("VQSettingViewController"));
}

VQSettingViewController::~VQSettingViewController() = default;

void VQSettingViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  // The backdrop swallows clicks so that nothing under the panel reacts.
  setAttribute(Qt::WA_NoMousePropagation);

  contentView_ = new QWidget(this);
  contentView_->setObjectName(QStringLiteral("contentView"));
  contentView_->setAttribute(Qt::WA_StyledBackground);
  contentView_->setStyleSheet(QStringLiteral("#contentView{background:#FFFFFF;border-radius:3px;}"));
  contentView_->setFixedSize(kPanelWidth, kPanelHeight);

  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  outer->addWidget(contentView_, 0, Qt::AlignHCenter);
  outer->addStretch(1);

  auto* panel = new QVBoxLayout(contentView_);
  panel->setContentsMargins(24, 18, 24, 18);
  panel->setSpacing(14);

  auto* top = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("隐私设置"), contentView_);
  title->setObjectName(QStringLiteral("titleLabel"));
  QFont titleFont = title->font();
  titleFont.setPixelSize(16);
  titleFont.setBold(true);
  title->setFont(titleFont);
  top->addWidget(title);
  top->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("关闭"), contentView_);
  close->setObjectName(QStringLiteral("closeBtn"));
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QPushButton::clicked, this, [this] { closeBtnAction(); });
  VQEscapeClose::install(this, close);
  top->addWidget(close);
  panel->addLayout(top);

  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("加我为好友时需要验证"), contentView_);
  row->addWidget(label);
  row->addStretch(1);
  firendVerify_ = new QComboBox(contentView_);
  firendVerify_->setObjectName(QStringLiteral("firendVerify"));
  firendVerify_->addItem(kNo);   // item 0
  firendVerify_->addItem(kYes);  // item 1
  firendVerify_->setCurrentIndex(kVerifyOff);
  firendVerify_->setEnabled(false);
  firendVerify_->setMinimumWidth(72);
  // activated() comes from the user's choice only, never from setCurrentIndex().
  connect(firendVerify_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { firendVerifyAction(); });
  row->addWidget(firendVerify_);
  panel->addLayout(row);
  panel->addStretch(1);

  const QString userId = VQServer::current().myself() ? VQServer::current().myself()->userId : QString();
  // Every failure is told: a refused or unreadable answer would otherwise leave the panel shut
  // without a word.
  if (const auto task = VQServer::current().getFriendSettings(userId, this)) {
    task->then([this](const VQApiAnswer& a) {
      if (a.succeeded()) settingsAnswered(a.dict);
    }, VQConnection::FailureAlert::Shown, VQConnection::NetworkAlert::Shown);
  }
}

void VQSettingViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

QString VQSettingViewController::flag(const QJsonObject& settings, const QString& key) {
  return VQValueReader::intValue(settings.value(key)) == 1 ? QStringLiteral("1") : QStringLiteral("0");
}

void VQSettingViewController::refreshData() {
  att_ = flag(dataSorce_, QStringLiteral("allowAtt"));
  greet_ = flag(dataSorce_, QStringLiteral("allowGreet"));
  friends_ = flag(dataSorce_, QStringLiteral("friendsVerify"));
  isEncrypt_ = VQUserDefaults::standard().boolForKey(VQDefaultsKey::isEncrypt);
}

void VQSettingViewController::showServerValue() {
  firendVerify_->setCurrentIndex(flag(dataSorce_, QStringLiteral("friendsVerify")) == QLatin1String("1") ? kVerifyOn
                                                                                                          : kVerifyOff);
}

void VQSettingViewController::firendVerifyAction() {
  friends_ = firendVerify_->currentText() == kYes ? QStringLiteral("1") : QStringLiteral("0");
  // A value not known yet stays out of the request.
  auto known = [](const QString& v) { return v.isNull() ? QVariant() : QVariant(v); };
  // A refused change and a transport failure are both told, and either puts the server's value
  // back in the box.
  if (const auto task = VQServer::current().changeFriendSetting(friends_, known(att_), known(greet_), this)) {
    task->then([this](const VQApiAnswer& a) {
      if (a.succeeded())
        updateAnswered(a.dict);
      else
        updateFailed();
    }, VQConnection::FailureAlert::Shown, VQConnection::NetworkAlert::Shown);
  }
}

void VQSettingViewController::closeBtnAction() { VQOverlayHost::remove(this); }

void VQSettingViewController::settingsAnswered(const QJsonObject* dict) {
  dataSorce_ = dict ? *dict : QJsonObject();
  showServerValue();
  refreshData();
  firendVerify_->setEnabled(true);
}

void VQSettingViewController::updateAnswered(const QJsonObject* dict) {
  // The box already shows the user's choice; only the kept values change.
  const QJsonValue settings = dict ? dict->value(QStringLiteral("settings")) : QJsonValue();
  if (settings.isObject()) dataSorce_ = settings.toObject();
  refreshData();
}

void VQSettingViewController::updateFailed() {
  showServerValue();
  refreshData();
}
