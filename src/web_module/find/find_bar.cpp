/*
 * Searches the page's text through WebKit's find controller, from an info bar with an entry, a
 * match count and two step buttons. Keys, buttons and entry signals lead to search(), step() or
 * close(), which drive the controller. Its answers arrive later in on_found and on_failed, which
 * update state_ and have show_count() write it to the label. A new search and a page load both
 * clear state_, and a step without an answer searches again instead of moving. The bar's widget
 * owns the object under kDataKey.
 */
#include "web_module/find/find_bar.h"

#include <string>

#include "web_module/view/accessible_name.h"

namespace quinar::web::find {

namespace {

constexpr char kPlaceholder[] = "Buscar en la página";
// With mnemonics: Alt+N and Alt+S from the keyboard.
constexpr char kPrevious[] = "A_nterior";
constexpr char kNext[] = "_Siguiente";
constexpr gint kResponsePrevious = 1;
constexpr gint kResponseNext = 2;
constexpr char kDataKey[] = "quinar-find-bar";
// The controller takes its options as a guint32, hence the cast. With wrap-around, a step past the
// last match goes on at the first.
constexpr auto kOptions = static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);

}  // namespace

// Handlers on the controller and the view receive the bar's widget as their data, not the FindBar,
// and get from one to the other here.
FindBar* FindBar::of_widget(gpointer widget) {
  return static_cast<FindBar*>(g_object_get_data(G_OBJECT(widget), kDataKey));
}

FindBar* FindBar::create(WebKitWebView* view) {
  auto* self = new FindBar(view);
  self->bar_ = gtk_info_bar_new();
  GtkInfoBar* bar = GTK_INFO_BAR(self->bar_);
  gtk_info_bar_set_message_type(bar, GTK_MESSAGE_OTHER);
  gtk_info_bar_set_show_close_button(bar, TRUE);
  view::name_close_button(bar);
  view::set_accessible_name(self->bar_, kPlaceholder, ATK_ROLE_TOOL_BAR);

  self->entry_ = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(self->entry_), kPlaceholder);
  gtk_entry_set_width_chars(GTK_ENTRY(self->entry_), 30);
  view::set_accessible_name(self->entry_, kPlaceholder, ATK_ROLE_ENTRY);
  self->count_ = gtk_label_new(nullptr);
  gtk_label_set_width_chars(GTK_LABEL(self->count_), 12);
  gtk_label_set_xalign(GTK_LABEL(self->count_), 0);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_pack_start(GTK_BOX(row), self->entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), self->count_, FALSE, FALSE, 0);
  gtk_widget_show_all(row);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), row);
  gtk_info_bar_add_button(bar, kPrevious, kResponsePrevious);
  gtk_info_bar_add_button(bar, kNext, kResponseNext);
  // Keeps a gtk_widget_show_all on the window from revealing the bar. The row had to be shown by
  // itself above, so that open() only needs to show the bar.
  gtk_widget_set_no_show_all(self->bar_, TRUE);
  g_object_set_data_full(G_OBJECT(self->bar_), kDataKey, self, [](gpointer p) { delete static_cast<FindBar*>(p); });

  // The widgets own this object, so their handlers cannot outlive it.
  g_signal_connect(self->bar_, "response", G_CALLBACK(on_response), self);
  g_signal_connect(self->entry_, "search-changed", G_CALLBACK(on_search_changed), self);
  g_signal_connect(self->entry_, "activate", G_CALLBACK(on_activate), self);
  g_signal_connect(self->entry_, "key-press-event", G_CALLBACK(on_entry_key), self);
  g_signal_connect(self->entry_, "next-match", G_CALLBACK(on_next_match), self);
  g_signal_connect(self->entry_, "previous-match", G_CALLBACK(on_previous_match), self);
  g_signal_connect(self->entry_, "stop-search", G_CALLBACK(on_stop), self);
  // The controller lives as long as the view; these handlers go with the bar.
  WebKitFindController* finder = webkit_web_view_get_find_controller(view);
  g_signal_connect_object(finder, "found-text", G_CALLBACK(on_found), self->bar_, GConnectFlags(0));
  g_signal_connect_object(finder, "failed-to-find-text", G_CALLBACK(on_failed), self->bar_, GConnectFlags(0));
  g_signal_connect_object(view, "load-changed", G_CALLBACK(on_load_changed), self->bar_, GConnectFlags(0));
  return self;
}

bool FindBar::is_open() const { return gtk_widget_get_visible(bar_); }

void FindBar::open() {
  const bool was_open = is_open();
  gtk_widget_show(bar_);
  // Focusing an entry selects its text: typing replaces the earlier search.
  gtk_widget_grab_focus(entry_);
  // close() ends the search but leaves the text in the entry, so a reopened bar searches that text
  // again. A bar already open keeps its current match and only takes the focus.
  if (!was_open) search();
}

void FindBar::close() {
  if (!is_open()) return;
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_));
  state_.clear();
  show_count();
  // Hiding it gives the keyboard back to the page (view/page_focus).
  gtk_widget_hide(bar_);
}

void FindBar::next() { step(true); }

void FindBar::previous() { step(false); }

void FindBar::step(bool forward) {
  // With the bar closed, a step only opens it; open() then searches the text left in the entry,
  // without moving further.
  if (!is_open()) return open();
  if (gtk_entry_get_text_length(GTK_ENTRY(entry_)) == 0) return;
  // A page loaded since: its matches are counted afresh.
  if (!state_.answered()) return search();
  WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
  if (forward) {
    // The position is tracked here, beside WebKit's own move, because "found-text" carries the
    // number of matches and not which one is current.
    state_.next();
    webkit_find_controller_search_next(finder);
  } else {
    state_.previous();
    webkit_find_controller_search_previous(finder);
  }
  show_count();
}

void FindBar::search() {
  WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (!*text) {
    webkit_find_controller_search_finish(finder);
    state_.clear();
    show_count();
    return;
  }
  // Cleared before the request goes out, so the earlier text's count does not stand beside the new
  // text while the answer is pending.
  state_.clear();
  show_count();
  // WebKit goes on from the page's selection: a new search starts from the
  // top, so that its first match is the count's first.
  static constexpr char kFromTheTop[] = "getSelection().removeAllRanges()";
  // Must come before the search: WebKit selects the match it finds, and dropping the selection
  // afterwards would lose it. The result is not needed, hence no callback; -1 marks the script as
  // NUL-terminated.
  webkit_web_view_evaluate_javascript(view_, kFromTheTop, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  webkit_find_controller_search(finder, text, kOptions, FindCount::kMaxCounted);
}

void FindBar::show_count() { gtk_label_set_text(GTK_LABEL(count_), state_.text().c_str()); }

// GTK holds this signal back until typing pauses briefly, so a quickly typed word does not start a
// search for each letter.
void FindBar::on_search_changed(GtkSearchEntry*, gpointer self) { static_cast<FindBar*>(self)->search(); }

void FindBar::on_activate(GtkEntry*, gpointer self) { static_cast<FindBar*>(self)->next(); }

gboolean FindBar::on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  // Enter is the entry's "activate"; Shift+Enter goes backwards.
  const bool enter =
      event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter;
  // The mask leaves out Caps Lock and Num Lock, so Shift+Enter works with either on, while
  // Ctrl+Shift+Enter differs from the bare Shift mask and passes through.
  if (!enter || (event->state & gtk_accelerator_get_default_mod_mask()) != GDK_SHIFT_MASK) return FALSE;
  static_cast<FindBar*>(self)->previous();
  // TRUE ends the key's handling here; otherwise the entry could also act on it and step forward
  // again.
  return TRUE;
}

void FindBar::on_next_match(GtkSearchEntry*, gpointer self) { static_cast<FindBar*>(self)->next(); }

void FindBar::on_previous_match(GtkSearchEntry*, gpointer self) { static_cast<FindBar*>(self)->previous(); }

void FindBar::on_stop(GtkSearchEntry*, gpointer self) { static_cast<FindBar*>(self)->close(); }

void FindBar::on_response(GtkInfoBar*, gint response, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  switch (response) {
    case kResponsePrevious:
      bar->previous();
      break;
    case kResponseNext:
      bar->next();
      break;
    default:  // the close button, Escape
      bar->close();
      break;
  }
}

void FindBar::on_found(WebKitFindController*, guint count, gpointer widget) {
  FindBar* bar = of_widget(widget);
  // The answer is asynchronous and may come after the bar was closed; taking it then would bring
  // back the count that close() cleared.
  if (!bar->is_open()) return;
  bar->state_.found(count);
  bar->show_count();
}

void FindBar::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer widget) {
  // Another page: the count was the last one's; the next step searches it.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  FindBar* bar = of_widget(widget);
  bar->state_.clear();
  bar->show_count();
}

void FindBar::on_failed(WebKitFindController*, gpointer widget) {
  FindBar* bar = of_widget(widget);
  if (!bar->is_open()) return;
  bar->state_.not_found();
  bar->show_count();
}

}  // namespace quinar::web::find
