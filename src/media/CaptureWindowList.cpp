/*
 * Asks the X server, over a connection opened for this one call, for the root window's children
 * and collects their rectangles. The queries run one after another, so a window that vanishes
 * between two of them yields a null reply and is skipped. Once connected, the code runs through to
 * the single disconnect at the end.
 */
#include "CaptureWindowList.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <memory>

namespace {
// xcb replies are malloc'ed and belong to the caller, hence free as the deleter. A failed request
// gives null, which the bool conversion reports.
template <class T>
struct Reply {
  std::unique_ptr<T, decltype(&free)> p{nullptr, &free};
  explicit Reply(T* r) : p(r, &free) {}
  T* operator->() const { return p.get(); }
  explicit operator bool() const { return p != nullptr; }
};
}  // namespace

QList<QRect> CaptureWindowList::onScreen(quintptr ownWindow) {
  QList<QRect> windows;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return windows;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return windows;
  }
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr));
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.operator->());
    const int count = xcb_query_tree_children_length(tree.operator->());
    // Children come bottom to top; the capture wants the front first.
    for (int i = count - 1; i >= 0; --i) {
      const xcb_window_t w = children[i];
      if (w == xcb_window_t(ownWindow)) continue;
      Reply<xcb_get_window_attributes_reply_t> attributes(
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
      if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
        continue;
      Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
      if (!geometry) continue;
      // Translating the window's own 0,0 gives its inside corner, without the border. The
      // geometry's width and height leave the border out too, so the two fit together.
      Reply<xcb_translate_coordinates_reply_t> at(
          xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr));
      if (!at) continue;
      windows << QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    }
  }
  xcb_disconnect(c);
  return windows;
}
