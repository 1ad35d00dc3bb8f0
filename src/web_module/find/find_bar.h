// The find bar above the page (Ctrl+F): an entry, the count of matches,
// previous and next buttons and a close button. The engine's find
// controller highlights the matches; closing the bar clears them and gives
// the keyboard back to the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "web_module/find/find_count.h"

namespace quinar::web::find {

class FindBar {
 public:
  // Makes the bar's widget, hidden; it lives as long as that widget, which
  // owns this object. The view must outlive the bar's use (both are children
  // of the one window).
  static FindBar* create(WebKitWebView* view);
  GtkWidget* widget() const { return bar_; }

  // Shows the bar with the keyboard in its entry, the earlier text selected.
  void open();
  void close();
  bool is_open() const;
  // The next and previous match; with the bar closed, it opens first.
  void next();
  void previous();

 private:
  explicit FindBar(WebKitWebView* view) : view_(view) {}
  // The bar behind its widget, for the handlers tied to the widget.
  static FindBar* of_widget(gpointer widget);
  void step(bool forward);
  void search();
  void show_count();
  static void on_search_changed(GtkSearchEntry*, gpointer self);
  static void on_activate(GtkEntry*, gpointer self);
  static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_next_match(GtkSearchEntry*, gpointer self);
  static void on_previous_match(GtkSearchEntry*, gpointer self);
  static void on_stop(GtkSearchEntry*, gpointer self);
  static void on_response(GtkInfoBar*, gint response, gpointer self);
  static void on_found(WebKitFindController*, guint count, gpointer self);
  static void on_failed(WebKitFindController*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  WebKitWebView* view_;
  GtkWidget* bar_ = nullptr;  // owned by its parent container
  GtkWidget* entry_ = nullptr;
  GtkWidget* count_ = nullptr;
  FindCount state_;
};

}  // namespace quinar::web::find
