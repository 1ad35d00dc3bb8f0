#include "web_module/controls/page_printing.h"

#include <gtk/gtkunixprint.h>

#include "shell/glib_ptr.h"
#include "web_module/controls/print_requests.h"

namespace quinar::web::controls {

namespace {

constexpr char kDataKey[] = "quinar-printing";
constexpr char kTitle[] = "Imprimir";

struct Printing {
  explicit Printing(GtkWindow* parent) : window(parent) {}
  GtkWindow* window;
  PrintRequests requests;
  GtkWidget* dialog = nullptr;  // GTK's toplevel list owns it until destroyed
  // The dialog's own group: its grab never reaches the app's window.
  glib::Ref<GtkWindowGroup> group = glib::adopt(gtk_window_group_new());
  // What the user chose last, offered again.
  glib::Ref<GtkPrintSettings> settings = glib::adopt(gtk_print_settings_new());
  glib::Ref<GtkPageSetup> page_setup;
};

Printing* printing_of(gpointer view) { return static_cast<Printing*>(g_object_get_data(G_OBJECT(view), kDataKey)); }

void on_response(GtkDialog* dialog, gint response, gpointer view) {
  Printing& printing = *printing_of(view);
  const bool print = response == GTK_RESPONSE_OK;
  if (print) {
    auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    printing.settings = glib::adopt(gtk_print_unix_dialog_get_settings(unix_dialog));
    printing.page_setup = glib::Ref<GtkPageSetup>::ref(gtk_print_unix_dialog_get_page_setup(unix_dialog));
    // A new operation of its own: the one a page's print() comes with
    // expects to be printed before that call returns. WebKit keeps it
    // until it has printed.
    auto operation = glib::adopt(webkit_print_operation_new(WEBKIT_WEB_VIEW(view)));
    webkit_print_operation_set_print_settings(operation.get(), printing.settings.get());
    if (printing.page_setup) webkit_print_operation_set_page_setup(operation.get(), printing.page_setup.get());
    webkit_print_operation_print(operation.get());
  }
  printing.dialog = nullptr;
  printing.requests.closed(print);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Destroyed without an answer: with the app's window.
void on_destroy(GtkWidget* dialog, gpointer view) {
  Printing& printing = *printing_of(view);
  if (printing.dialog != dialog) return;
  printing.dialog = nullptr;
  printing.requests.closed(false);
}

void open_dialog(WebKitWebView* view, PrintRequests::From from) {
  Printing& printing = *printing_of(view);
  if (!printing.requests.may_open(from)) return;
  auto* dialog = GTK_PRINT_UNIX_DIALOG(gtk_print_unix_dialog_new(kTitle, printing.window));
  // What WebKit's own dialog offers: the engine lays the pages out itself.
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog,
      GtkPrintCapabilities(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                           GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_COPIES |
                           GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE));
  gtk_print_unix_dialog_set_settings(dialog, printing.settings.get());
  if (printing.page_setup) gtk_print_unix_dialog_set_page_setup(dialog, printing.page_setup.get());
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  gtk_window_group_add_window(printing.group.get(), GTK_WINDOW(dialog));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_signal_connect_object(dialog, "response", G_CALLBACK(on_response), view, GConnectFlags(0));
  g_signal_connect_object(dialog, "destroy", G_CALLBACK(on_destroy), view, GConnectFlags(0));
  printing.dialog = GTK_WIDGET(dialog);
  printing.requests.opened();
  gtk_widget_show(GTK_WIDGET(dialog));
}

// The page's window.print(): taken, so that WebKit runs no dialog of its
// own, which would hold the app's window for as long as it shows.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer) {
  open_dialog(view, PrintRequests::From::kPage);
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) printing_of(view)->requests.new_page();
}

}  // namespace

void install_printing(GtkWindow* window, WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), kDataKey, new Printing(window),
                         [](gpointer p) { delete static_cast<Printing*>(p); });
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

void print_page(WebKitWebView* view) { open_dialog(view, PrintRequests::From::kUser); }

}  // namespace quinar::web::controls
