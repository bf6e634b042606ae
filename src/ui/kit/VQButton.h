#pragma once
// A push button whose title is drawn in a colour of its own, centred, in the button's font.

#include <QColor>
#include <QPushButton>

class VQButton : public QPushButton {
  Q_OBJECT
 public:
  explicit VQButton(QWidget* parent = nullptr);
  explicit VQButton(const QString& title, QWidget* parent = nullptr);

  void setTextColor(const QColor& color);
  QColor textColor() const { return textColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor textColor_;
};
