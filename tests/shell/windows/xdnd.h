/*
 * Plays the source side of a drag in one blocking call: it announces the drag, names a point, then
 * answers the target's messages in a loop until the target finishes, refuses or 20 seconds pass.
 * Atoms are interned per connection and passed along with it, so nothing is kept between calls.
 * The order matters: the drop message goes out only after a status that accepts, and the data
 * travels separately, through the selection the source window owns.
 */
#pragma once
// A file dropped on an X window as a file manager drops it: the XDND
// protocol (version 5) from a source window of this process, with the file
// as a "text/uri-list" of one line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace xdnd {

struct Atoms {
  Atom aware, enter, position, status, drop, finished, selection, action_copy, uri_list;
  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        action_copy(XInternAtom(d, "XdndActionCopy", False)),
        uri_list(XInternAtom(d, "text/uri-list", False)) {}
};

inline void send(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

// Drops uri (a "file://" URI) on the middle of target; "" when the target
// took it and said it had finished, else what went wrong.
inline std::string drop(const std::string& display, Window target, const std::string& uri) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return "cannot open display " + display;
  const Atoms a(d);
  std::string problem = "no answer";
  Window src = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // Ownership comes before the first message, because the X server sends the target's request for
  // the data to the selection's owner.
  XSetSelectionOwner(d, a.selection, src, CurrentTime);
  XWindowAttributes wa{};
  XGetWindowAttributes(d, target, &wa);
  int x = 0, y = 0;
  Window child;
  // The position message carries root coordinates, so the target's middle is translated from its
  // own.
  XTranslateCoordinates(d, target, DefaultRootWindow(d), wa.width / 2, wa.height / 2, &x, &y, &child);
  const std::string data = uri + "\r\n";
  // The top byte of the second value is the protocol version, 5L << 24 = 0x05000000. Its clear
  // lowest bit says that the types offered, at most three, are all in this message.
  send(d, target, a.enter, (long)src, 5L << 24, (long)a.uri_list, 0, 0);
  // x goes in the upper 16 bits, y in the lower: 640, 400 gives 0x02800190.
  send(d, target, a.position, (long)src, 0, (long)x << 16 | y, CurrentTime, (long)a.action_copy);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool dropped = false;
  while (std::chrono::steady_clock::now() < deadline) {
    // XNextEvent would block past the deadline, so it is called only when an event is waiting.
    if (!XPending(d)) {
      struct timespec ts{0, 10 * 1000 * 1000};
      nanosleep(&ts, nullptr);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionRequest) {
      // The target asks for the dragged data.
      const XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent n{};
      n.xselection.type = SelectionNotify;
      n.xselection.display = d;
      n.xselection.requestor = r.requestor;
      n.xselection.selection = r.selection;
      n.xselection.target = r.target;
      n.xselection.time = r.time;
      // None tells the requestor that the conversion failed; it stays so for any type but the URI
      // list.
      n.xselection.property = None;
      if (r.target == a.uri_list && r.property != None) {
        XChangeProperty(d, r.requestor, r.property, a.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), (int)data.size());
        n.xselection.property = r.property;
      }
      XSendEvent(d, r.requestor, False, NoEventMask, &n);
      XFlush(d);
    } else if (e.type == ClientMessage && e.xclient.message_type == a.status && !dropped) {
      // Bit 0 is set when the target would accept a drop at this point.
      if (!(e.xclient.data.l[1] & 1)) {
        problem = "the target refused the drop";
        break;
      }
      send(d, target, a.drop, (long)src, 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (e.type == ClientMessage && e.xclient.message_type == a.finished) {
      problem = "";
      break;
    }
  }
  XDestroyWindow(d, src);
  XCloseDisplay(d);
  return problem;
}

}  // namespace xdnd
