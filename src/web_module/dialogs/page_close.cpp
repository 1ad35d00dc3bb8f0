#include "web_module/dialogs/page_close.h"

#include "web_module/dialogs/close_request.h"
#include "web_module/dialogs/script_dialogs.h"

namespace quinar::web::dialogs {

namespace {

constexpr char kDataKey[] = "quinar-page-close";

struct PageClose {
  GtkWindow* window;
  CloseRequest request;
};

PageClose* close_of(gpointer view) { return static_cast<PageClose*>(g_object_get_data(G_OBJECT(view), kDataKey)); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer view) {
  PageClose* close = close_of(view);
  // On to the window's own close: the state refreshed, the window destroyed.
  if (close->request.requested() == CloseRequest::Step::kClose) return FALSE;
  // An alert holds the page's script, which answers only once it is gone.
  dismiss_page_dialog(WEBKIT_WEB_VIEW(view));
  webkit_web_view_try_close(WEBKIT_WEB_VIEW(view));
  return TRUE;
}

// WebKit's "close": the page let the window go. Without a web process it
// comes within try_close; the window's close event follows from an idle.
void on_page_close(WebKitWebView* view, gpointer) {
  PageClose* close = close_of(view);
  if (close->request.page_agreed()) gtk_window_close(close->window);
}

}  // namespace

void ask_page_before_close(GtkWindow* window, WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), kDataKey, new PageClose{window, {}},
                         [](gpointer p) { delete static_cast<PageClose*>(p); });
  // Tied to the view: the handler on the window goes when the view does.
  g_signal_connect_object(window, "delete-event", G_CALLBACK(on_delete), view, GConnectFlags(0));
  g_signal_connect(view, "close", G_CALLBACK(on_page_close), nullptr);
}

bool close_waits_for_page(WebKitWebView* view) {
  const PageClose* close = close_of(view);
  return close && close->request.asking();
}

void page_kept_window(WebKitWebView* view) {
  if (PageClose* close = close_of(view)) close->request.page_kept();
}

}  // namespace quinar::web::dialogs
