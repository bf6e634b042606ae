/*
 * Lays out member tiles, names and badges as children of one holder widget inside a scroll area.
 * build throws the previous holder away, takes the tile origins from geometry, flips them to Qt's
 * downward y and wires clicks to onTile and onBadge. tiles_, labels_ and deleteArr_ point into the
 * current holder, so pointers taken from them must not be kept across the next build.
 */
#include "VQMemberGrid.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "VQImageView.h"
#include "VQImages.h"
#include "VQPlainText.h"
#include "VQServer.h"
#include "memberData.h"

VQMemberGrid::Geometry VQMemberGrid::geometry(int count) {
  Geometry g;
  const int w = kWidth;
  // With 300 and 52, five tiles fill 260, so the gap is (300 - 260 + 52) / (300 / 52) = 92 / 5.77,
  // about 15.95. perRow is then int(300 / 67.95) = 4.
  g.gap = float(double(w - (w / kTile) * kTile + kTile) / (w / double(kTile)));
  g.perRow = int(float(w) / (g.gap + float(kTile)));
  const int full = count / g.perRow;
  g.height = float(full * kPitch + (count % g.perRow ? kPitch : 0));
  // One or two rows come to 72 or 144 and are raised to 145; three give 216. An empty grid is 145
  // high too.
  if (g.height < 160) g.height = 145;
  float y = float(int(g.height - kTile));
  float x = g.gap;
  for (int i = 0; i < count; ++i) {
    // After four tiles x is about 287.7, and 52 more passes 300, so the fifth starts a new row:
    // with five tiles y goes from 93 to 21.
    if (kTile + x >= w) {
      y -= kPitch;
      x = g.gap;
    }
    g.origins.emplace_back(x, y);
    x = float(kTile) + x + g.gap;
  }
  return g;
}

bool VQMemberGrid::hasRemoveBadge(std::optional<int> myRole, std::optional<int> memberRole, bool isSelf) {
  if (isSelf) return false;
  const int member = memberRole.value_or(VQMemberRole::kMember);
  if (myRole == VQMemberRole::kOwner) return member != VQMemberRole::kOwner;
  if (myRole == VQMemberRole::kAdmin) return member != VQMemberRole::kOwner && member != VQMemberRole::kAdmin;
  // Any other role of one's own, or none at all, removes nobody.
  return false;
}

VQMemberGrid::VQMemberGrid(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("memberGrid"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  // An empty build gives headsView_ a holder from the start, before any members are known.
  build({}, {}, false);
}

void VQMemberGrid::build(const std::vector<Entry>& entries, const std::function<bool(int)>& hasBadge,
                         bool scrollToTop) {
  // A new tile holder every time: dropping the old one drops its tiles, labels and badges.
  if (QWidget* old = takeWidget()) old->deleteLater();
  tiles_.clear();
  labels_.clear();
  deleteArr_.clear();
  entries_ = entries;
  geometry_ = geometry(int(entries.size()));
  const int docHeight = int(geometry_.height) + 10;
  auto* heads = new QWidget;
  heads->setObjectName(QStringLiteral("headsView"));
  heads->resize(std::max(kWidth, viewport()->width()), docHeight);
  headsView_ = heads;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const QPointF o = geometry_.origins[i];
    // Up from the bottom in the design; down from the top here.
    const QRect tile(qRound(o.x()), qRound(docHeight - o.y() - kTile), kTile, kTile);
    auto* view = new VQImageView(heads);
    view->setObjectName(QStringLiteral("memberTile"));
    view->setTag(int(i));
    view->setCornerRadius(kTile / 2.0);
    view->setScaleMode(VQImageView::ScaleMode::AxesIndependently);
    view->setGeometry(tile);
    // The picture tiles get no label and no click action, so an index into labels_ need not match
    // one into tiles_.
    if (e.id == -1 || e.id == 0) {
      view->setImage(VQImages::named(e.id == 0 ? QStringLiteral("add") : QStringLiteral("lose"), QSize(kTile, kTile)));
    } else {
      VQServer::current().getHeadImageSmall(QString::number(e.id), view);
      view->setAccessibleName(e.name);
      view->setTarget(this);
      const int index = int(i);
      const qint64 id = e.id;
      view->setAction(VQImageView::handler([this, index, id](VQImageView*) {
        if (onTile) onTile(index, id);
      }));
      auto* label = new QLabel(e.name, heads);
      label->setObjectName(QStringLiteral("memberName"));
      label->setTextFormat(Qt::PlainText);
      QFont font = label->font();
      font.setPixelSize(11);
      label->setFont(font);
      label->setAlignment(Qt::AlignCenter);
      label->setGeometry(tile.x(), tile.bottom() + 1, kTile, 13);
      labels_.push_back(label);
    }
    tiles_.push_back(view);
    if (e.id > 0 && hasBadge && hasBadge(int(i))) {
      auto* badge = new QPushButton(heads);
      badge->setObjectName(QStringLiteral("deleteBadge"));
      badge->setFlat(true);
      badge->setIcon(VQImages::icon(QStringLiteral("delete")));
      badge->setIconSize(QSize(20, 20));
      badge->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:10px;}"));
      const QString remove = QStringLiteral("移除 %1").arg(e.name);
      VQPlainText::setToolTip(badge, remove);
      badge->setAccessibleName(remove);
      // QRect::right() is x + width - 1, hence the + 1. The badge starts 37 right of the tile's x
      // and, being 20 wide, sticks out 5 beyond its edge.
      badge->setGeometry(tile.right() + 1 - 15, tile.y() + 2, 20, 20);
      badge->setProperty("userId", e.id);
      const int index = int(i);
      const qint64 id = e.id;
      connect(badge, &QPushButton::clicked, this, [this, index, id] {
        if (onBadge) onBadge(index, id);
      });
      deleteArr_.push_back(badge);
    }
  }
  setWidget(heads);
  // The scroll area fills what it holds with the window colour: the tiles lie on the grid's own.
  heads->setAutoFillBackground(false);
  if (scrollToTop) verticalScrollBar()->setValue(0);
}

// Reaches only the badges of the latest build; the next build makes new ones, so the caller has to
// apply the state again.
void VQMemberGrid::setBadgesVisible(bool visible) {
  for (QPushButton* badge : deleteArr_) badge->setVisible(visible);
}
