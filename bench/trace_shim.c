/* The inside of a launch, for bench/trace: preloaded into a GTK + WebKitGTK
 * program (Quinar or the floor), it stamps the calls and signals that make up
 * a start and a close, with no change to the program. Each line on standard
 * error is "trace SECONDS WHAT", SECONDS on CLOCK_MONOTONIC, the clock
 * bench/watch and the fake site stamp with.
 *
 * Only public GTK, GLib and WebKit functions are interposed; each wrapper
 * stamps, calls the real function (dlsym RTLD_NEXT) and stamps again where
 * the call's length matters. The preload is taken out of the environment at
 * once, so the web engine's helper processes run without it.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <webkit2/webkit2.h>

// The text is formatted before the clock is read, so neither formatting nor the write to standard
// error delays the stamp's own time. Text beyond 511 bytes is cut. The fraction is padded to six
// digits: 5,250,000 ns is printed as .005250.
static void stamp(const char* fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Integers: the program's locale may write a decimal comma.
  fprintf(stderr, "trace %lld.%06ld %s\n", (long long)ts.tv_sec, ts.tv_nsec / 1000, text);
}

// Finds the next definition after this library in the loader's search order; calling the name
// directly would re-enter the wrapper. The header's type is kept, so the compiler still checks the
// arguments.
#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* WebKit is not linked: Quinar loads it with its module, in the module's own
 * scope, after this library. Its functions are found in it once loaded. */
static void* webkit_symbol(const char* name) {
  // Kept only once found: RTLD_NOLOAD gives a handle just when the library is already in the
  // process, so a lookup made too early returns NULL and the next call tries again.
  static void* library;
  if (!library) library = dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY | RTLD_NOLOAD);
  return library ? dlsym(library, name) : NULL;
}
// The result is not checked for NULL, so use it only on paths reached once WebKit is loaded, such
// as a wrapper that is handed a WebKit object.
#define WEBKIT(name) ((__typeof__(&name))webkit_symbol(#name))

// Runs before main. Unsetting the variable changes only what child processes inherit; the wrappers
// stay in force in this process.
__attribute__((constructor)) static void loaded(void) {
  stamp("libraries loaded");
  unsetenv("LD_PRELOAD");
}

// Runs on a normal exit only: a process that ends by _exit or a fatal signal leaves no such line.
__attribute__((destructor)) static void unloaded(void) { stamp("exit: destructors"); }

// Stamped before the real exit runs the atexit handlers and destructors, so the gap to the
// destructor stamp shows time spent in between. The builtin tells the compiler that control does
// not come back, as exit is declared not to return.
void exit(int status) {
  stamp("exit: exit(%d)", status);
  REAL(exit)(status);
  __builtin_unreachable();
}

/* Libraries loaded at run time that take a while: what a step waits for. */
void* dlopen(const char* name, int flags) {
  // The one stamp comes after the load, so the start is its time less the length given. From 1.999
  // s to 2.003 s the sum is 1000 - 996 = 4 ms, which is reported; anything under 3 ms stays
  // silent.
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  void* handle = REAL(dlopen)(name, flags);
  clock_gettime(CLOCK_MONOTONIC, &b);
  const double ms = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
  if (ms >= 3) stamp("dlopen %s took %.0f ms", name ? name : "(self)", ms);
  return handle;
}

/* What a close waits for: files flushed to the device, the bus. */
int fsync(int fd) {
  stamp("fsync begins");
  int r = REAL(fsync)(fd);
  stamp("fsync ends");
  return r;
}

// The end is stamped on failure too, and the result and error pass through untouched. The end line
// carries no method name, so it is matched to its begin line by order.
GVariant* g_dbus_connection_call_sync(GDBusConnection* c, const gchar* bus, const gchar* path, const gchar* iface,
                                      const gchar* method, GVariant* params, const GVariantType* reply,
                                      GDBusCallFlags flags, gint timeout, GCancellable* cancel, GError** error) {
  stamp("bus call %s begins", method);
  GVariant* r =
      REAL(g_dbus_connection_call_sync)(c, bus, path, iface, method, params, reply, flags, timeout, cancel, error);
  stamp("bus call ends");
  return r;
}

gboolean g_dbus_connection_close_sync(GDBusConnection* c, GCancellable* cancel, GError** error) {
  stamp("bus close begins");
  gboolean r = REAL(g_dbus_connection_close_sync)(c, cancel, error);
  stamp("bus close ends");
  return r;
}

/* ---------------------------------------------------------------- GTK */

gboolean gtk_init_check(int* argc, char*** argv) {
  stamp("gtk_init begins");
  gboolean ok = REAL(gtk_init_check)(argc, argv);
  stamp("gtk_init ends");
  return ok;
}

// The real gtk_init ends the program when no display can be opened, so a begin line without an end
// line points to that.
void gtk_init(int* argc, char*** argv) {
  stamp("gtk_init begins");
  REAL(gtk_init)(argc, argv);
  stamp("gtk_init ends");
}

GtkSettings* gtk_settings_get_default(void) {
  // Counted before the real call, so a nested call made during the first one already goes straight
  // through, and only one pair of lines is printed.
  static int calls;
  if (calls++) return REAL(gtk_settings_get_default)();
  stamp("gtk_settings_get_default (first) begins");
  GtkSettings* settings = REAL(gtk_settings_get_default)();
  stamp("gtk_settings_get_default ends");
  return settings;
}

void gtk_widget_realize(GtkWidget* w) {
  stamp("realize %s begins", G_OBJECT_TYPE_NAME(w));
  REAL(gtk_widget_realize)(w);
  stamp("realize ends");
}

// Returns FALSE, as the other event handlers here do, so the event goes on to the program's
// handlers and GTK's own.
static gboolean on_map(GtkWidget* w, GdkEvent* e, gpointer d) {
  (void)w, (void)e, (void)d;
  stamp("window map-event");
  return FALSE;
}

// Connected ahead of GTK's default draw handler, so it marks the start of the window's first
// paint, not its end. It then disconnects itself; the match is on function and data, so d must be
// the pointer given at connection.
static gboolean on_first_draw(GtkWidget* w, cairo_t* cr, gpointer d) {
  (void)cr, (void)d;
  stamp("window first draw");
  g_signal_handlers_disconnect_by_func(w, on_first_draw, d);
  return FALSE;
}

static gboolean on_configure(GtkWidget* w, GdkEventConfigure* e, gpointer d) {
  (void)w, (void)d;
  stamp("window configure %d,%d %dx%d", e->x, e->y, e->width, e->height);
  return FALSE;
}

static gboolean on_state(GtkWidget* w, GdkEventWindowState* e, gpointer d) {
  (void)w, (void)d;
  stamp("window state %s", (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) ? "maximized" : "normal");
  return FALSE;
}

// FALSE matters most here: TRUE would stop the close that is being measured.
static gboolean on_delete(GtkWidget* w, GdkEvent* e, gpointer d) {
  (void)w, (void)e, (void)d;
  stamp("close: delete-event");
  return FALSE;
}

static void on_destroy(GtkWidget* w, gpointer d) {
  (void)w, (void)d;
  stamp("close: window destroyed");
}

GtkWidget* gtk_window_new(GtkWindowType type) {
  stamp("gtk_window_new begins");
  GtkWidget* w = REAL(gtk_window_new)(type);
  stamp("gtk_window_new ends");
  // Popup windows, such as menus, are left out. The handlers are connected before the program
  // receives the window, so they run ahead of its own, and a program handler that returns TRUE
  // cannot suppress a stamp.
  if (type == GTK_WINDOW_TOPLEVEL) {
    g_signal_connect(w, "map-event", G_CALLBACK(on_map), NULL);
    g_signal_connect(w, "draw", G_CALLBACK(on_first_draw), NULL);
    g_signal_connect(w, "delete-event", G_CALLBACK(on_delete), NULL);
    g_signal_connect(w, "configure-event", G_CALLBACK(on_configure), NULL);
    g_signal_connect(w, "window-state-event", G_CALLBACK(on_state), NULL);
    g_signal_connect(w, "destroy", G_CALLBACK(on_destroy), NULL);
  }
  return w;
}

void gtk_widget_show_all(GtkWidget* w) {
  stamp("show_all %s begins", G_OBJECT_TYPE_NAME(w));
  REAL(gtk_widget_show_all)(w);
  stamp("show_all ends");
}

void gtk_main_quit(void) {
  stamp("close: gtk_main_quit");
  REAL(gtk_main_quit)();
}

static void on_shutdown(GApplication* app, gpointer d) {
  (void)app, (void)d;
  stamp("close: application shutdown");
}

void g_settings_sync(void) {
  stamp("g_settings_sync begins");
  REAL(g_settings_sync)();
  stamp("g_settings_sync ends");
}

int g_application_run(GApplication* app, int argc, char** argv) {
  // Connected before the run, because shutdown is emitted inside g_application_run: its stamp
  // comes before the one for the return.
  g_signal_connect(app, "shutdown", G_CALLBACK(on_shutdown), NULL);
  stamp("g_application_run begins");
  int status = REAL(g_application_run)(app, argc, argv);
  stamp("close: g_application_run returns");
  return status;
}

gboolean g_application_register(GApplication* app, GCancellable* c, GError** e) {
  stamp("g_application_register begins");
  gboolean ok = REAL(g_application_register)(app, c, e);
  stamp("g_application_register ends");
  return ok;
}

/* ---------------------------------------------------------------- GLib */

GModule* g_module_open(const gchar* name, GModuleFlags flags) {
  stamp("g_module_open %s begins", name ? name : "(self)");
  GModule* m = REAL(g_module_open)(name, flags);
  stamp("g_module_open ends");
  return m;
}

// The end marks the return of the spawn call, not the child's exit. The child's end shows up when
// the program collects its output in the wrapper below.
GSubprocess* g_subprocess_newv(const gchar* const* argv, GSubprocessFlags flags, GError** error) {
  stamp("spawn %s begins", argv[0]);
  GSubprocess* p = REAL(g_subprocess_newv)(argv, flags, error);
  stamp("spawn ends");
  return p;
}

gboolean g_subprocess_communicate_utf8_finish(GSubprocess* p, GAsyncResult* r, char** out, char** err, GError** e) {
  stamp("subprocess finished");
  return REAL(g_subprocess_communicate_utf8_finish)(p, r, out, err, e);
}

/* ---------------------------------------------------------------- WebKit */

static void finalized(gpointer what, GObject* gone) {
  (void)gone;
  stamp("%s finalized", (const char*)what);
}

// WebKit emits initialize-web-extensions when it is about to start a web process, so the stamp
// precedes the process itself.
static void on_new_process(WebKitWebContext* c, gpointer d) {
  (void)c, (void)d;
  stamp("web process launching");
}

WebKitWebContext* webkit_web_context_new_with_website_data_manager(WebKitWebsiteDataManager* m) {
  stamp("web context begins");
  WebKitWebContext* c = WEBKIT(webkit_web_context_new_with_website_data_manager)(m);
  // Connected before the program gets the context, and so before any view of it can start a web
  // process.
  g_signal_connect(c, "initialize-web-extensions", G_CALLBACK(on_new_process), NULL);
  g_object_weak_ref(G_OBJECT(c), finalized, "web context");
  stamp("web context ends");
  return c;
}

void webkit_web_context_prefetch_dns(WebKitWebContext* c, const gchar* host) {
  stamp("prefetch_dns %s", host);
  WEBKIT(webkit_web_context_prefetch_dns)(c, host);
}

static const char* load_event_name(WebKitLoadEvent e) {
  switch (e) {
    case WEBKIT_LOAD_STARTED:
      return "started";
    case WEBKIT_LOAD_REDIRECTED:
      return "redirected";
    case WEBKIT_LOAD_COMMITTED:
      return "committed";
    case WEBKIT_LOAD_FINISHED:
      return "finished";
  }
  return "?";
}

// The address is read at each event, so after a redirect the line shows the view's current one.
static void on_load(WebKitWebView* v, WebKitLoadEvent e, gpointer d) {
  (void)d;
  const char* uri = WEBKIT(webkit_web_view_get_uri)(v);
  stamp("load %s %s", load_event_name(e), uri ? uri : "");
}

static void on_title(WebKitWebView* v, GParamSpec* p, gpointer d) {
  (void)p, (void)d;
  const char* title = WEBKIT(webkit_web_view_get_title)(v);
  stamp("title \"%s\"", title ? title : "");
}

static void on_view_draw_connect(WebKitWebView* v);

// Connected with g_signal_connect_after, unlike the window's handler, so it runs once the view's
// own drawing is done. It is removed after the first draw.
static gboolean on_view_draw(GtkWidget* w, cairo_t* cr, gpointer d) {
  (void)cr, (void)d;
  stamp("view first draw");
  g_signal_handlers_disconnect_by_func(w, on_view_draw, d);
  return FALSE;
}

static void on_view_draw_connect(WebKitWebView* v) {
  g_signal_connect_after(v, "draw", G_CALLBACK(on_view_draw), NULL);
}

static void on_terminated(WebKitWebView* v, WebKitWebProcessTerminationReason r, gpointer d) {
  (void)v, (void)d;
  stamp("web process terminated %d", (int)r);
}

// Several wrappers may see the same view, so a mark on the object makes later calls return at
// once; otherwise each event would be printed twice. For the floor, creation sets the mark and
// load_uri then finds it.
static void follow(WebKitWebView* v) {
  static GQuark followed;
  if (!followed) followed = g_quark_from_static_string("trace-followed");
  if (g_object_get_qdata(G_OBJECT(v), followed)) return;
  g_object_set_qdata(G_OBJECT(v), followed, GINT_TO_POINTER(1));
  g_signal_connect(v, "load-changed", G_CALLBACK(on_load), NULL);
  g_signal_connect(v, "notify::title", G_CALLBACK(on_title), NULL);
  g_signal_connect(v, "web-process-terminated", G_CALLBACK(on_terminated), NULL);
  g_object_weak_ref(G_OBJECT(v), finalized, "web view");
  on_view_draw_connect(v);
}

void webkit_web_view_load_uri(WebKitWebView* v, const gchar* uri) {
  // Followed before the real call, so the handlers are in place for the first event of this load.
  follow(v);
  stamp("load_uri %s", uri);
  WEBKIT(webkit_web_view_load_uri)(v, uri);
}

void webkit_web_view_load_alternate_html(WebKitWebView* v, const gchar* html, const gchar* uri, const gchar* base) {
  follow(v);
  stamp("load_alternate_html %s", uri);
  WEBKIT(webkit_web_view_load_alternate_html)(v, html, uri, base);
}

/* A view is followed from its creation when the program sets its colour
 * (Quinar) or creates it with a context (the floor). */
void webkit_web_view_set_background_color(WebKitWebView* v, const GdkRGBA* rgba) {
  follow(v);
  stamp("web view set up");
  WEBKIT(webkit_web_view_set_background_color)(v, rgba);
}

GtkWidget* webkit_web_view_new_with_context(WebKitWebContext* c) {
  stamp("web view begins");
  GtkWidget* v = WEBKIT(webkit_web_view_new_with_context)(c);
  // A plain cast, because the WEBKIT_WEB_VIEW macro calls webkit_web_view_get_type, a symbol this
  // library would then need WebKit linked for.
  follow((WebKitWebView*)v);
  stamp("web view ends");
  return v;
}
