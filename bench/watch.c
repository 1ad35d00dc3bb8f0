/* The launch watcher. Runs a command and reports, in seconds from its exec,
 * when its top-level window is mapped, when one pixel of that window first
 * shows a given colour, when the window's title first equals a given text,
 * and when the process exits. Everything comes from X events (the root's
 * SubstructureNotify, then StructureNotify and PropertyNotify on the
 * program's windows), plus a 1x1 XGetImage polled at a short interval once
 * the window is mapped.
 *
 *   watch [--pixel X,Y,RRGGBB | --centre-pixel DX,DY,RRGGBB] [--title TEXT | --title-prefix TEXT]
 *         [--timeout SEC] [--poll-ms MS] [--no-x] -- COMMAND [ARG...]
 *
 * A title is read when its change is reported, so a page that sets two
 * titles in quick succession can skip the first: --title-prefix also counts
 * a title that begins with TEXT.
 *
 * Lines on stdout, as they happen:
 *   pid PID EXEC | map SEC XID | pixel SEC | title SEC | timeout WHAT | exit SEC STATUS
 * EXEC is the exec's own time on CLOCK_MONOTONIC, to line other stamps up with.
 * Lines on stdin: "close" sends WM_DELETE_WINDOW to the window, "kill" sends
 * SIGKILL to the process group. End of input sends SIGTERM to the group.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

static int sigchld_pipe[2];
static void on_sigchld(int sig) {
  (void)sig;
  int saved = errno;
  (void)!write(sigchld_pipe[1], "c", 1);
  errno = saved;
}

static int ignore_x_error(Display* dpy, XErrorEvent* e) {
  (void)dpy;
  (void)e;
  return 0;
}

static void usage(void) {
  fprintf(stderr,
          "usage: watch [--pixel X,Y,RRGGBB | --centre-pixel DX,DY,RRGGBB] [--title TEXT | --title-prefix TEXT]\n"
          "             [--timeout SEC]"
          "             [--poll-ms MS] [--no-x] -- COMMAND [ARG...]\n");
  exit(2);
}

/* The program's windows seen so far: created as children of the root. */
#define MAX_WINDOWS 256
static Window known[MAX_WINDOWS];
static int known_count;

static Display* dpy;
static Atom a_pid, a_net_name, a_utf8, a_protocols, a_delete;
static pid_t child;

static long window_pid(Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, a_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data && n == 1 && format == 32)
    pid = *(long*)data;
  if (data) XFree(data);
  return pid;
}

/* A text property of the window, malloc'ed, or NULL. */
static char* text_property(Window w, Atom property, Atom wanted_type) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  char* text = NULL;
  if (XGetWindowProperty(dpy, w, property, 0, 4096, False, wanted_type, &type, &format, &n, &after, &data) == Success &&
      data && format == 8)
    text = strndup((char*)data, n);
  if (data) XFree(data);
  return text;
}

/* The window's title (_NET_WM_NAME, else WM_NAME), malloc'ed, or NULL. */
static char* window_title(Window w) {
  char* title = text_property(w, a_net_name, a_utf8);
  return title ? title : text_property(w, XA_WM_NAME, AnyPropertyType);
}

/* Whether the window's title is the awaited one (or begins with it). */
static int title_matches(Window w, const char* wanted, int prefix) {
  char* s = window_title(w);
  const int match = s && (prefix ? !strncmp(s, wanted, strlen(wanted)) : !strcmp(s, wanted));
  free(s);
  return match;
}

static int is_ours(Window w) {
  XWindowAttributes wa;
  if (!XGetWindowAttributes(dpy, w, &wa) || wa.override_redirect) return 0;
  return window_pid(w) == (long)child;
}

static void send_delete(Window w) {
  XEvent ev;
  memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = a_protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = (long)a_delete;
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &ev);
  XFlush(dpy);
}

int main(int argc, char** argv) {
  int have_pixel = 0, centred = 0, px = 0, py = 0, no_x = 0;
  unsigned colour = 0;
  const char* title = NULL;
  int title_prefix = 0;
  double timeout = 60, poll_ms = 2;
  int i = 1;
  for (; i < argc; i++) {
    if (!strcmp(argv[i], "--")) {
      i++;
      break;
    } else if ((!strcmp(argv[i], "--pixel") || !strcmp(argv[i], "--centre-pixel")) && i + 1 < argc) {
      centred = !strcmp(argv[i], "--centre-pixel");
      if (sscanf(argv[++i], "%d,%d,%x", &px, &py, &colour) != 3) usage();
      have_pixel = 1;
    } else if ((!strcmp(argv[i], "--title") || !strcmp(argv[i], "--title-prefix")) && i + 1 < argc) {
      title_prefix = !strcmp(argv[i], "--title-prefix");
      title = argv[++i];
    } else if (!strcmp(argv[i], "--timeout") && i + 1 < argc) {
      timeout = atof(argv[++i]);
    } else if (!strcmp(argv[i], "--poll-ms") && i + 1 < argc) {
      poll_ms = atof(argv[++i]);
    } else if (!strcmp(argv[i], "--no-x")) {
      no_x = 1;
    } else {
      usage();
    }
  }
  if (i >= argc) usage();
  setvbuf(stdout, NULL, _IOLBF, 0);

  Window root = 0;
  if (!no_x) {
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
      fprintf(stderr, "watch: cannot open display\n");
      return 1;
    }
    XSetErrorHandler(ignore_x_error);
    root = DefaultRootWindow(dpy);
    a_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    a_net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    a_utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    a_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    a_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    /* Listen before the program exists, so no window is missed. */
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
  }

  if (pipe2(sigchld_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_sigchld;
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, NULL);

  int start_pipe[2];
  if (pipe2(start_pipe, O_CLOEXEC) != 0) return 1;
  child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    setpgid(0, 0);
    if (dpy) close(ConnectionNumber(dpy));
    double t = now();
    (void)!write(start_pipe[1], &t, sizeof t);
    execvp(argv[i], argv + i);
    fprintf(stderr, "watch: cannot run %s: %s\n", argv[i], strerror(errno));
    _exit(127);
  }
  setpgid(child, child);
  close(start_pipe[1]);
  double t0;
  if (read(start_pipe[0], &t0, sizeof t0) != sizeof t0) t0 = now();
  close(start_pipe[0]);
  printf("pid %d %.6f\n", (int)child, t0);

  Window win = 0;
  int win_w = 0, win_h = 0;
  int seen_map = 0, seen_pixel = !have_pixel, seen_title = !title, timed_out = 0, stdin_open = 1;
  const double deadline = t0 + timeout;
  double title_at = 0;

  for (;;) {
    /* Events first: they may end the wait. */
    while (dpy && XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      const double t = now();
      int check_title = 0;
      if (ev.type == CreateNotify && ev.xcreatewindow.parent == root && known_count < MAX_WINDOWS) {
        Window w = ev.xcreatewindow.window;
        if (ev.xcreatewindow.override_redirect) continue;
        known[known_count++] = w;
        XSelectInput(dpy, w, StructureNotifyMask | PropertyChangeMask);
        /* It may have been mapped before we listened to it. */
        XWindowAttributes wa;
        if (!win && XGetWindowAttributes(dpy, w, &wa) && wa.map_state == IsViewable && is_ours(w)) {
          win = w;
          win_w = wa.width;
          win_h = wa.height;
        }
      } else if (ev.type == MapNotify && ev.xmap.event == ev.xmap.window && !win) {
        Window w = ev.xmap.window;
        if (is_ours(w)) {
          XWindowAttributes wa;
          XGetWindowAttributes(dpy, w, &wa);
          win = w;
          win_w = wa.width;
          win_h = wa.height;
        }
      } else if (ev.type == ConfigureNotify && win && ev.xconfigure.window == win && ev.xconfigure.event == win) {
        win_w = ev.xconfigure.width;
        win_h = ev.xconfigure.height;
      } else if (ev.type == PropertyNotify && win && ev.xproperty.window == win && !seen_title &&
                 (ev.xproperty.atom == a_net_name || ev.xproperty.atom == XA_WM_NAME)) {
        check_title = 1;
      }
      if (win && !seen_map) {
        seen_map = 1;
        printf("map %.4f 0x%lx\n", t - t0, (unsigned long)win);
        /* The title may have been set before the window was found. */
        check_title = !seen_title;
      }
      if (check_title && title_matches(win, title, title_prefix)) {
        seen_title = 1;
        title_at = t;
        printf("title %.4f\n", t - t0);
      }
    }

    /* Two seconds after the title the pixel no longer tells anything. */
    const int polling = win && !seen_pixel && !(title && seen_title && now() > title_at + 2);
    if (polling) {
      int x = centred ? win_w / 2 + px : px, y = centred ? win_h / 2 + py : py;
      XImage* img = XGetImage(dpy, win, x, y, 1, 1, AllPlanes, ZPixmap);
      if (img) {
        unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        unsigned cr = (colour >> 16) & 0xff, cg = (colour >> 8) & 0xff, cb = colour & 0xff;
        if (abs((int)r - (int)cr) <= 2 && abs((int)g - (int)cg) <= 2 && abs((int)b - (int)cb) <= 2) {
          seen_pixel = 1;
          printf("pixel %.4f\n", now() - t0);
        }
      }
    }

    if (!timed_out && (!seen_map || (!seen_pixel && !(title && seen_title)) || !seen_title) && !no_x &&
        now() > deadline) {
      timed_out = 1;
      printf("timeout %s\n", !seen_map ? "map" : !seen_pixel ? "pixel" : "title");
    }

    struct pollfd fds[3];
    int n = 0;
    fds[n++] = (struct pollfd){.fd = sigchld_pipe[0], .events = POLLIN};
    if (stdin_open) fds[n++] = (struct pollfd){.fd = 0, .events = POLLIN};
    if (dpy) fds[n++] = (struct pollfd){.fd = ConnectionNumber(dpy), .events = POLLIN};
    int wait_ms = polling ? (int)poll_ms : (!timed_out && !no_x) ? 50 : -1;
    if (dpy) XFlush(dpy);
    poll(fds, n, wait_ms);

    for (int k = 0; k < n; k++) {
      if (!fds[k].revents) continue;
      if (fds[k].fd == sigchld_pipe[0]) {
        char c;
        while (read(sigchld_pipe[0], &c, 1) == 1) {
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
          const double t = now();
          int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          printf("exit %.4f %d\n", t - t0, code);
          return 0;
        }
      } else if (fds[k].fd == 0) {
        char line[64];
        ssize_t r = read(0, line, sizeof line - 1);
        if (r <= 0) {
          stdin_open = 0;
          kill(-child, SIGTERM);
          continue;
        }
        line[r] = 0;
        if (!strncmp(line, "close", 5) && win && dpy) send_delete(win);
        if (!strncmp(line, "kill", 4)) kill(-child, SIGKILL);
      }
    }
  }
}
