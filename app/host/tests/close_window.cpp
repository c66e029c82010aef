// Test helper: asks the shown top-level window titled ARGV[1] to close, by the
// WM_DELETE_WINDOW message a window manager's close button sends. Exits 0 when
// the message went out, 1 when no such window exists.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

namespace {

std::string window_title(Display* display, Window window) {
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::string title;
  // Reads up to 1024 32-bit units, 4096 bytes, of _NET_WM_NAME as UTF8_STRING. A window without
  // that property gives an empty title, which never equals a non-empty title argument.
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &remaining,
                         &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return title;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pelmora-close-window TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  int status = 1;
  // Only the root's direct children are searched, and the loop stops at the first match, so at
  // most one window is asked to close; a failed query leaves status at 1.
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && status != 0; ++i) {
      XWindowAttributes attributes{};
      // GTK's hidden client-leader window carries the application's name too.
      if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
      if (window_title(display, children[i]) != argv[1]) continue;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      // Format 32 makes the data five longs: l[0] names the protocol being invoked and l[1]
      // carries the timestamp.
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
      status = 0;
    }
  }
  if (children != nullptr) XFree(children);
  // XCloseDisplay also sends any output still queued, including the event from XSendEvent, before
  // the program exits.
  XCloseDisplay(display);
  return status;
}
