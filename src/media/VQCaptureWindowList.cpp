/*
 * Asks the X server for the root window's children and returns the visible ones, frontmost first,
 * with bounds relative to the primary screen. On another platform, or when the connection or the
 * query fails, the list is empty; the capture then highlights no window, but an area can still be
 * dragged.
 */
#include "VQCaptureWindowList.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {
// xcb allocates replies with malloc and leaves them to the caller, so they are released with free.
// A null reply is fine, as unique_ptr skips the deleter for it.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
Reply<T> take(T* reply) {
  return Reply<T>(reply, &std::free);
}
}  // namespace

std::vector<VQCaptureLogic::WindowInfo> VQCaptureWindowList::onScreen(const QWidget* own) {
  std::vector<VQCaptureLogic::WindowInfo> list;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return list;
  QScreen* screen = QGuiApplication::primaryScreen();
  // The server counts from the root's corner: with the primary screen starting at x 1920, a window
  // at 2000 gets 80.
  const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
  // A connection of our own: it reads the same server state as Qt's without private Qt headers.
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (!c || xcb_connection_has_error(c)) {
    // xcb_connect gives back an object even when it fails, and that must be released too.
    if (c) xcb_disconnect(c);
    return list;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return list;
  }
  const xcb_window_t root = it.data->root;
  // winId() would create a native window for a widget that has none yet, so only a created one is
  // asked. 0 is no window's id.
  const xcb_window_t ownId = own && own->testAttribute(Qt::WA_WState_Created) ? xcb_window_t(own->winId()) : 0;

  auto tree = take(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
  if (tree) {
    const int n = xcb_query_tree_children_length(tree.get());
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // Ask for everything first, then read the answers: one round trip instead of two per window.
    std::vector<xcb_get_window_attributes_cookie_t> attrs(static_cast<size_t>(n));
    std::vector<xcb_get_geometry_cookie_t> geoms(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      attrs[size_t(i)] = xcb_get_window_attributes(c, children[i]);
      geoms[size_t(i)] = xcb_get_geometry(c, children[i]);
    }
    std::vector<VQCaptureLogic::WindowInfo> bottomToTop;
    for (int i = 0; i < n; ++i) {
      auto a = take(xcb_get_window_attributes_reply(c, attrs[size_t(i)], nullptr));
      auto g = take(xcb_get_geometry_reply(c, geoms[size_t(i)], nullptr));
      // A window may vanish between the query and its answers, which leaves a null reply.
      if (!a || !g || children[i] == ownId) continue;
      if (a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
      const int border = g->border_width;
      VQCaptureLogic::WindowInfo info;
      // The reported size excludes the border while the position is the border's outer corner:
      // width 100 with border 2 gives 104.
      info.bounds = QRectF(g->x - origin.x(), g->y - origin.y(), g->width + 2 * border, g->height + 2 * border);
      // Override-redirect windows, such as menus and tooltips, bypass the window manager; layer 1
      // makes captureAppScreen() pass over them.
      info.layer = a->override_redirect ? 1 : 0;
      bottomToTop.push_back(info);
    }
    // The server lists the children bottom to top; the capture wants the frontmost first.
    list.assign(bottomToTop.rbegin(), bottomToTop.rend());
  }
  xcb_disconnect(c);
  return list;
}
