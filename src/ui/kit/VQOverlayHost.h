#pragma once
// Lays a widget over the whole of another one and keeps it there: the overlay becomes a child of
// the host, covers the host's rect, stands above its other children and follows every resize.
// This is how panels, profile cards and the busy overlay are shown over the main view, and how a
// pane fills the right-hand area.

#include <QObject>
#include <QPointer>
#include <QWidget>

class VQOverlayHost : public QObject {
  Q_OBJECT
 public:
  // Puts overlay over host (or over nothing when host is null: the overlay is only taken off
  // where it was). Covering the same host again brings the overlay to the front.
  static void cover(QWidget* host, QWidget* overlay);
  // Takes overlay off its host: hidden and without parent. It stays alive for whoever holds it.
  static void remove(QWidget* overlay);
  // The host overlay currently covers, or null.
  static QWidget* hostOf(const QWidget* overlay);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  VQOverlayHost(QWidget* host, QWidget* overlay);
  static VQOverlayHost* followerOf(const QWidget* overlay);
  QPointer<QWidget> host_;
  QWidget* overlay_;
};
