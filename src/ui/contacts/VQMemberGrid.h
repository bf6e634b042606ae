#pragma once
// The member grid of the group screens: round 52 x 52 member avatars, four a row in a 300-point
// wide area, a name under each member and, where the screen wants one, a removal badge on a
// tile's upper right corner. Group creation, the group settings overlay and the groups-tab info
// pane each hold one.
//
// The layout is computed in the coordinates the design gives it (y pointing up from the bottom of
// the grid's document view, first row on top) and placed in Qt's (y pointing down).

#include <QPointF>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class VQImageView;

class VQMemberGrid : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kWidth = 300;
  static constexpr int kTile = 52;
  static constexpr int kPitch = 72;

  struct Entry {
    qint64 id = 0;  // > 0 a member; 0 the "add" picture; -1 the "lose" picture
    QString name;
  };
  struct Geometry {
    float gap = 0;
    int perRow = 0;
    float height = 0;              // the grid; the document view is 10 higher
    std::vector<QPointF> origins;  // each tile's origin, y up from the document view's bottom
  };
  static Geometry geometry(int count);
  // The removal badge rule of the settings overlay: the own tile never has one; an owner (1)
  // removes everybody but owners, an administrator (2) only ordinary members. A member without a
  // role in the room (added while the overlay is open) counts as ordinary.
  static bool hasRemoveBadge(std::optional<int> myRole, std::optional<int> memberRole, bool isSelf);

  explicit VQMemberGrid(QWidget* parent = nullptr);

  // Builds the grid anew. hasBadge (may be empty) says which tiles carry a removal badge;
  // scrollToTop brings the first row into view.
  void build(const std::vector<Entry>& entries, const std::function<bool(int index)>& hasBadge, bool scrollToTop);
  void setBadgesVisible(bool visible);

  // A member tile was clicked; a badge was clicked (with its member's id).
  std::function<void(int index, qint64 id)> onTile;
  std::function<void(int index, qint64 id)> onBadge;

  QWidget* headsView() const { return headsView_; }
  const std::vector<VQImageView*>& tiles() const { return tiles_; }
  const std::vector<QLabel*>& labels() const { return labels_; }
  const std::vector<QPushButton*>& deleteArr() const { return deleteArr_; }
  const std::vector<Entry>& entries() const { return entries_; }
  const Geometry& lastGeometry() const { return geometry_; }

 private:
  QPointer<QWidget> headsView_;
  std::vector<VQImageView*> tiles_;
  std::vector<QLabel*> labels_;
  std::vector<QPushButton*> deleteArr_;
  std::vector<Entry> entries_;
  Geometry geometry_;
};
