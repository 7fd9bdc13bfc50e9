#include "code/main/tests/WindowClose.h"

#ifdef CORVALO_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace corvalo::test {

#ifdef CORVALO_HAVE_X11
bool CanCloseWindows() { return true; }

bool CloseWindow(const std::string& display, const std::string& id) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    const ::Window window = ::Window(std::stoul(id));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, window, False, NoEventMask, &e) != 0;
    XSync(x, False);
    XCloseDisplay(x);
    return sent;
}
#else
bool CanCloseWindows() { return false; }
bool CloseWindow(const std::string&, const std::string&) { return false; }
#endif

}  // namespace corvalo::test
