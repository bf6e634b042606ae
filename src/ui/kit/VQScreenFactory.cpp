/*
 * Keeps track of which screen factory is in use and supplies a built-in one whose screens are
 * empty but named. current() takes the factory given to setCurrent(), else the one given to
 * setDefault(), else the built-in static object, so it has something to return before either
 * setter was called. The two setters store bare pointers and nothing here deletes them, so whoever
 * sets a factory keeps it alive until it is replaced.
 */
#include "VQScreenFactory.h"

namespace {

// Screens that show nothing and carry only the class name of the screen they stand for.
class BlankUserInfo : public VQUserInfoScreen {
 public:
  using VQUserInfoScreen::VQUserInfoScreen;
  void setUser(const std::shared_ptr<VQUserObject>&) override {}
};

class BlankGroupInfo : public VQMyGroupInfoScreen {
 public:
  using VQMyGroupInfoScreen::VQMyGroupInfoScreen;
  void setUserObj(const std::shared_ptr<VQMsgAndUserObject>&) override {}
  void setChatRoom(VQRoomObject*) override {}
  void setRoom(const std::shared_ptr<roomData>&) override {}
};

// Remembers the handed-in list, so selectArray() gives back just what was set. The callback is
// dropped and present() shows nothing, so code waiting for a choice is not called. selectArray()
// returns a reference into the picker, valid only while the picker lives.
class BlankUserPicker : public VQUserPickerScreen {
 public:
  using VQUserPickerScreen::VQUserPickerScreen;
  void setSelectArray(const VQUserList& users) override { users_ = users; }
  void setIsShowMySelf(bool) override {}
  void setDidSelect(QObject*, DidSelect) override {}
  const VQUserList& selectArray() const override { return users_; }
  void present(QWidget*) override {}

 private:
  VQUserList users_;
};

// The template argument is needed where the factory method returns a narrower type, as with
// BlankUserInfo; without it a plain VQBaseViewController is made.
template <typename Screen = VQBaseViewController>
Screen* named(QWidget* parent, const char* className) {
  auto* screen = new Screen(parent);
  screen->setObjectName(QLatin1String(className));
  return screen;
}

class BlankScreenFactory : public VQScreenFactory {
 public:
  VQBaseViewController* makeChatViewController(QWidget* p) override { return named(p, "VQChatViewController"); }
  VQBaseViewController* makeFriendViewController(QWidget* p) override { return named(p, "VQFriendViewController"); }
  VQBaseViewController* makeFriendInfoViewController(QWidget* p) override {
    return named(p, "VQFriendInfoViewController");
  }
  VQBaseViewController* makeGroupInfoViewController(QWidget* p) override {
    return named(p, "VQGroupInfoViewController");
  }
  VQBaseViewController* makeNewFriendViewController(QWidget* p) override {
    return named(p, "VQNewFriendViewController");
  }
  VQBaseViewController* makeMyInfoViewController(QWidget* p) override { return named(p, "VQMyInfoViewController"); }
  VQBaseViewController* makeSearchUserListVC(QWidget* p) override { return named(p, "VQSearchUserListVC"); }
  VQBaseViewController* makeCreateGroupViewController(QWidget* p) override {
    return named(p, "VQCreateGroupViewController");
  }
  VQUserInfoScreen* makeUserInfoViewController(QWidget* p) override {
    return named<BlankUserInfo>(p, "VQUserInfoViewController");
  }
  VQMyGroupInfoScreen* makeMyGroupInfoVC(QWidget* p) override { return named<BlankGroupInfo>(p, "VQMyGroupInfoVC"); }
  VQBaseViewController* makeFaceViewController(QWidget* p) override { return named(p, "FaceViewController"); }
  QObject* makeMeetingObject(QObject* parent) override {
    auto* meeting = new QObject(parent);
    meeting->setObjectName(QStringLiteral("VQMeetingObject"));
    return meeting;
  }
};

BlankScreenFactory blank;
VQScreenFactory* installed = nullptr;
VQScreenFactory* fallback = nullptr;
}  // namespace

// Not pure, unlike the other makers: a factory that does not override it hands out the blank
// picker.
VQUserPickerScreen* VQScreenFactory::makeSelectUserViewController(QWidget* parent) {
  return named<BlankUserPicker>(parent, "VQSelectUserViewController");
}

VQScreenFactory& VQScreenFactory::current() {
  if (installed) return *installed;
  return fallback ? *fallback : blank;
}
// Leaves the fallback alone, so passing null here brings back whatever setDefault() last stored.
void VQScreenFactory::setCurrent(VQScreenFactory* factory) { installed = factory; }
void VQScreenFactory::setDefault(VQScreenFactory* factory) { fallback = factory; }
