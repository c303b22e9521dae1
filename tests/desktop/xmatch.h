/* Shared by the X test helpers: whether a top-level window is on screen and
 * carries the given WM_CLASS name. */
#ifndef ZELVORA_TESTS_XMATCH_H
#define ZELVORA_TESTS_XMATCH_H

#include <string.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

/* A window can vanish between listing and asking about it (a second instance
 * closing, a splash going away); Xlib's default handler would end the helper
 * on that BadWindow, so errors only make the asking call fail. */
static int ignore_x_error(Display* dpy, XErrorEvent* ev) {
    (void)dpy;
    (void)ev;
    return 0;
}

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

#endif
