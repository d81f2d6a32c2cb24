/* Launches a program and prints, in ms from the launch, when its icon shows in
 * the notification area of the X display: the first window that the tray takes
 * from the root window into its own (the XEMBED dock) and maps.
 *   tray_watch <program> [arguments...]
 * Needs a notification area already running (trayer, stalonetray) and no window
 * manager, which would reparent the program's other windows as well. */
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <sys/select.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: tray_watch <program> [arguments...]\n");
        return 2;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "tray_watch: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    const double t0 = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    Window icon = 0;
    double shown = -1;
    const int fd = ConnectionNumber(d);
    while (shown < 0 && now_ms() - t0 < 20000) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ReparentNotify && e.xreparent.parent != root && !icon) {
                icon = e.xreparent.window;
                XSelectInput(d, icon, StructureNotifyMask);
                XWindowAttributes a;
                if (XGetWindowAttributes(d, icon, &a) && a.map_state == IsViewable)
                    shown = now_ms();
            } else if (e.type == MapNotify && icon && e.xmap.window == icon) {
                shown = now_ms();
            }
        }
        if (shown >= 0)
            break;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        struct timeval tv = {0, 20000};
        select(fd + 1, &set, NULL, NULL, &tv);
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "tray_watch: the program ended before its icon showed\n");
            return 1;
        }
    }
    if (shown < 0) {
        fprintf(stderr, "tray_watch: no icon within 20 s\n");
        kill(pid, SIGTERM);
        waitpid(pid, NULL, 0);
        return 1;
    }
    printf("%.1f\n", shown - t0);
    fflush(stdout);
    /* The program runs on; the caller ends it (its pid on stderr). */
    fprintf(stderr, "pid %d\n", (int)pid);
    return 0;
}
