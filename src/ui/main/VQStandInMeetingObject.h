#pragma once
// Stand-in of the call coordinator: from construction on it hears every announced message and
// every call answer, as the real one does, and only counts them.

#include <QObject>

class VQStandInMeetingObject : public QObject {
  Q_OBJECT
 public:
  explicit VQStandInMeetingObject(QObject* parent = nullptr);
  int newMessages() const { return newMessages_; }
  int callAnswers() const { return callAnswers_; }

 private:
  int newMessages_ = 0;
  int callAnswers_ = 0;
};
