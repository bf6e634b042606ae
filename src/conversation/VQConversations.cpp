/*
 * Keeps two maps by peer id: weak pointers that find a live model, and strong pointers that hold a
 * model while its uploads run. Opening a row updates the live model or makes a new one, and wires
 * its upload count to the second map.
 */
#include "VQConversations.h"

#include "VQResetHooks.h"

VQConversations& VQConversations::shared() {
  static VQConversations* owner = [] {
    auto* made = new VQConversations;
    // Each test starts without the models of the one before.
    VQResetHooks::add([made] {
      made->busy_.clear();
      made->models_.clear();
    });
    return made;
  }();
  return *owner;
}

std::shared_ptr<VQConversation> VQConversations::find(const QString& peerId) const {
  const auto it = models_.find(peerId);
  return it == models_.end() ? nullptr : it->second.lock();
}

std::shared_ptr<VQConversation> VQConversations::open(const VQUserPtr& row) {
  if (!row || row->userId.isEmpty()) return nullptr;
  if (std::shared_ptr<VQConversation> live = find(row->userId)) {
    live->setRow(row);
    return live;
  }
  auto model = std::make_shared<VQConversation>(row);
  models_[row->userId] = model;
  // A shared pointer captured here would sit in the model's own connection and keep it alive for
  // good.
  std::weak_ptr<VQConversation> weak = model;
  connect(model.get(), &VQConversation::uploadsChanged, this, [this, weak](int inFlight) {
    if (std::shared_ptr<VQConversation> m = weak.lock()) keepWhileBusy(m, inFlight);
  });
  return model;
}

void VQConversations::keepWhileBusy(const std::shared_ptr<VQConversation>& model, int inFlight) {
  if (inFlight > 0) {
    busy_[model->peerId()] = model;
    return;
  }
  // Released from the event loop: the last upload's answer is still being handled by the model.
  auto it = busy_.find(model->peerId());
  if (it == busy_.end()) return;
  std::shared_ptr<VQConversation> last = std::move(it->second);
  busy_.erase(it);
  // The queued functor carries the last reference, so the model outlives the signal it is
  // emitting.
  QMetaObject::invokeMethod(this, [last] {}, Qt::QueuedConnection);
}
