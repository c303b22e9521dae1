/* Test helper: finds the program's top-level windows by WM_CLASS and counts
 * them, or asks them to close the way a window manager does (WM_DELETE_WINDOW),
 * so the program sees a real close request.
 *   xwindow count <class-name>   number of such windows on screen
 *   xwindow close <class-name>   close request to each of them
 *   xwindow pid <class-name>     the owning process of each (_NET_WM_PID)
 */
#include <stdio.h>
#include <string.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "xmatch.h"

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "count") != 0 && strcmp(argv[1], "close") != 0 &&
                      strcmp(argv[1], "pid") != 0)) {
        fprintf(stderr, "usage: xwindow count|close|pid <class-name>\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xwindow: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    Window root = DefaultRootWindow(dpy), parent, *children = NULL;
    unsigned int n = 0;
    XQueryTree(dpy, root, &root, &parent, &children, &n);
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    Atom wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    int found = 0;
    for (unsigned int i = 0; i < n; ++i) {
        if (!matches(dpy, children[i], argv[2])) continue;
        ++found;
        if (strcmp(argv[1], "pid") == 0) {
            Atom type;
            int format;
            unsigned long count = 0, after = 0;
            unsigned char* data = NULL;
            if (XGetWindowProperty(dpy, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                   &after, &data) == Success && data && count == 1) {
                printf("%lu\n", *(unsigned long*)data);
            }
            if (data) XFree(data);
        } else if (strcmp(argv[1], "close") == 0) {
            XEvent ev;
            memset(&ev, 0, sizeof ev);
            ev.xclient.type = ClientMessage;
            ev.xclient.window = children[i];
            ev.xclient.message_type = protocols;
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = (long)delete_window;
            ev.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy, children[i], False, NoEventMask, &ev);
        }
    }
    if (children) XFree(children);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    if (strcmp(argv[1], "pid") != 0) printf("%d\n", found);
    return 0;
}
