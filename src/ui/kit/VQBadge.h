#pragma once
// The red unread badge and the one rule that turns a count into what it shows:
// a count of 0 or less (or no number) hides it and its text becomes "0"; 1 to 99 show the number;
// 100 and more show "99". A dot badge (the new-friend row) shows no number at all: hidden below 1,
// otherwise an empty red dot. White centred text in the system font of size 10.

#include <QString>
#include <QWidget>

class VQBadge : public QWidget {
  Q_OBJECT
 public:
  struct State {
    QString text;
    bool visible = false;
    bool operator==(const State& o) const { return text == o.text && visible == o.visible; }
  };
  // The rule. count is a decimal text read as an integer the lenient way (leading blanks and
  // sign, then digits up to the first other character; no digits reads as 0).
  static State stateFor(const QString& count, bool dot = false);
  static int integerValue(const QString& text);

  explicit VQBadge(QWidget* parent = nullptr);

  // Applies the rule: sets the text and shows or hides the badge.
  void setCount(const QString& count);
  QString count() const { return count_; }  // as last given
  QString text() const { return text_; }    // as shown
  void setDot(bool dot);                   // the count is re-applied
  bool isDot() const { return dot_; }
  // The badge is round: diameter by diameter.
  void setDiameter(int diameter);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString count_;
  QString text_ = QStringLiteral("0");
  bool dot_ = false;
};
