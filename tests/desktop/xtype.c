/* Test helper: answers the program's file dialog as a user would. Focuses the
 * topmost window of the class, selects the name field's text (Ctrl+A), types
 * the given ASCII text and presses Return, through the XTest extension.
 *   xtype <class-name> <text>
 */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "xmatch.h"
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

static void press(Display* dpy, KeySym sym, int with_shift, int with_control) {
    KeyCode code = XKeysymToKeycode(dpy, sym);
    KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L), control = XKeysymToKeycode(dpy, XK_Control_L);
    if (with_control) XTestFakeKeyEvent(dpy, control, True, 0);
    if (with_shift) XTestFakeKeyEvent(dpy, shift, True, 0);
    XTestFakeKeyEvent(dpy, code, True, 0);
    XTestFakeKeyEvent(dpy, code, False, 0);
    if (with_shift) XTestFakeKeyEvent(dpy, shift, False, 0);
    if (with_control) XTestFakeKeyEvent(dpy, control, False, 0);
    XSync(dpy, False);
    usleep(20000);
}

static void type_char(Display* dpy, char c) {
    char name[2] = {c, 0};
    KeySym sym = NoSymbol;
    switch (c) {
        case '/': sym = XK_slash; break;
        case '.': sym = XK_period; break;
        case '_': sym = XK_underscore; break;
        case '-': sym = XK_minus; break;
        default: sym = XStringToKeysym(name);
    }
    KeyCode code = XKeysymToKeycode(dpy, sym);
    /* Shift when the key's unshifted symbol is not the one wanted (capitals, '_'). */
    int shift = XkbKeycodeToKeysym(dpy, code, 0, 0) != sym;
    press(dpy, sym, shift, 0);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: xtype <class-name> <text>\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xtype: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    Window root = DefaultRootWindow(dpy), parent, *children = NULL, top = 0;
    unsigned int n = 0;
    XQueryTree(dpy, root, &root, &parent, &children, &n);
    for (unsigned int i = 0; i < n; ++i)  /* bottom to top: the last match is the topmost */
        if (matches(dpy, children[i], argv[1])) top = children[i];
    if (children) XFree(children);
    if (!top) {
        fprintf(stderr, "xtype: no window of class %s\n", argv[1]);
        return 1;
    }
    XSetInputFocus(dpy, top, RevertToParent, CurrentTime);
    XSync(dpy, False);
    usleep(200000);
    press(dpy, XK_a, 0, 1);
    for (const char* p = argv[2]; *p; ++p) type_char(dpy, *p);
    press(dpy, XK_Return, 0, 0);
    XCloseDisplay(dpy);
    return 0;
}
