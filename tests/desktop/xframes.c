/* Test helper: records what a window shows from the moment it appears, one
 * frame every interval, as PPM pictures at half size, so start-up can be
 * checked frame by frame.
 *   xframes <class-name> <dir> <frames> <interval-ms> <wait-ms>
 * Waits up to wait-ms for a viewable top-level window of that WM_CLASS name,
 * then writes dir/frame-000.ppm … and prints how many were written.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "xmatch.h"

static Window find_window(Display* dpy, const char* name) {
    Window root = DefaultRootWindow(dpy), parent, *children = NULL, found = 0;
    unsigned int n = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i)
        if (matches(dpy, children[i], name)) found = children[i];
    if (children) XFree(children);
    return found;
}

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void sleep_until(double when_ms) {
    double left = when_ms - now_ms();
    if (left <= 0) return;
    struct timespec ts = {(time_t)(left / 1000), (long)((left - (time_t)(left / 1000) * 1000) * 1e6)};
    nanosleep(&ts, NULL);
}

static int write_frame(Display* dpy, Window w, const char* path) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs)) return 0;
    XImage* image = XGetImage(dpy, w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (!image) return 0;
    FILE* out = fopen(path, "wb");
    if (!out) {
        XDestroyImage(image);
        return 0;
    }
    const int width = attrs.width / 2, height = attrs.height / 2;
    fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x * 2, y * 2);
            unsigned char rgb[3] = {(unsigned char)((pixel & image->red_mask) >> 16),
                                    (unsigned char)((pixel & image->green_mask) >> 8),
                                    (unsigned char)(pixel & image->blue_mask)};
            fwrite(rgb, 1, 3, out);
        }
    }
    fclose(out);
    XDestroyImage(image);
    return 1;
}

// A window that goes away mid-capture ends the recording instead of the helper.
int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: xframes <class-name> <dir> <frames> <interval-ms> <wait-ms>\n");
        return 2;
    }
    const int frames = atoi(argv[3]);
    const double interval = atof(argv[4]), wait = atof(argv[5]);
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xframes: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    const double give_up = now_ms() + wait;
    Window w = 0;
    while (!(w = find_window(dpy, argv[1])) && now_ms() < give_up) sleep_until(now_ms() + 2);
    int written = 0;
    if (w) {
        const double start = now_ms();
        char path[4096];
        for (int i = 0; i < frames; ++i) {
            sleep_until(start + i * interval);
            snprintf(path, sizeof path, "%s/frame-%03d.ppm", argv[2], i);
            if (!write_frame(dpy, w, path)) break;
            ++written;
        }
    }
    XCloseDisplay(dpy);
    printf("%d\n", written);
    return w ? 0 : 1;
}
