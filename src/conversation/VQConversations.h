#pragma once
// The owner of the conversation models of the run. A pane asks it for the model of the
// conversation it opens and holds that model while it shows it; the owner hands out the same model
// while one is alive, so reopening a conversation finds its uploads still flying. A model whose
// uploads are in flight lives on here until they are done, whether or not a pane holds it, so a
// pane going away (another conversation opened, another tab chosen) never loses an upload.

#include <QObject>
#include <QString>

#include <map>
#include <memory>

#include "VQConversation.h"

class VQConversations : public QObject {
  Q_OBJECT
 public:
  static VQConversations& shared();

  // The live model of the row's conversation, or a new one; null for a row without id.
  std::shared_ptr<VQConversation> open(const VQUserPtr& row);
  // The live model of that conversation, or null.
  std::shared_ptr<VQConversation> find(const QString& peerId) const;
  // Models kept alive only by their uploads in flight.
  int busyCount() const { return int(busy_.size()); }

 private:
  void keepWhileBusy(const std::shared_ptr<VQConversation>& model, int inFlight);
  std::map<QString, std::weak_ptr<VQConversation>> models_;
  std::map<QString, std::shared_ptr<VQConversation>> busy_;
};
