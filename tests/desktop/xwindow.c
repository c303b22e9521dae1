/* Test helper: finds the program's top-level windows by WM_CLASS and counts
 * them, or asks them to close the way a window manager does (WM_DELETE_WINDOW),
 * so the program sees a real close request.
 *   xwindow count <class-name>
 *   xwindow close <class-name>
 */
#include <stdio.h>
#include <string.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

static int matches(Display* dpy, Window w, const char* name) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable) return 0;
    XClassHint hint;
    if (!XGetClassHint(dpy, w, &hint)) return 0;
    int same = (hint.res_name && strcmp(hint.res_name, name) == 0);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return same;
}

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "count") != 0 && strcmp(argv[1], "close") != 0)) {
        fprintf(stderr, "usage: xwindow count|close <class-name>\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xwindow: cannot open display\n");
        return 2;
    }
    Window root = DefaultRootWindow(dpy), parent, *children = NULL;
    unsigned int n = 0;
    XQueryTree(dpy, root, &root, &parent, &children, &n);
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    int found = 0;
    for (unsigned int i = 0; i < n; ++i) {
        if (!matches(dpy, children[i], argv[2])) continue;
        ++found;
        if (strcmp(argv[1], "close") == 0) {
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
    printf("%d\n", found);
    return 0;
}
