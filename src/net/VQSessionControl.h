#pragma once
// The XMPP session as the API client and the application's reachability handler drive it. The
// session layer implements it; the application wires a provider that makes the session on first
// use, so asking for it here may create it.

#include <functional>

class VQSessionControl {
 public:
  virtual ~VQSessionControl() = default;
  // Signs the stream in with the saved credentials, unless an attempt is already running.
  virtual void login() = 0;
  // The network is gone: the pending retry timer is stopped and forgotten, and the one-shot
  // reconnect flag is cleared so that the next change arms no retry.
  virtual void cancelReconnect() = 0;

  using Provider = std::function<VQSessionControl*()>;
  // The session of the run, made by the provider when asked; null while none is wired.
  static VQSessionControl* current();
  static void setProvider(Provider provider);  // an empty provider unwires it
};
