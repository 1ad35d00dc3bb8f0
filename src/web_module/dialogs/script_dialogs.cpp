/*
 * Turns WebKit's script dialog requests into GTK windows and sends the user's answer back to the
 * waiting page. One state object hangs on the view and holds the dialog on show, the row that
 * decides whether the next one appears, and the reload flag. A request comes in through the
 * script-dialog signal, show builds the window and records it, and the handler returns while the
 * page still waits. Buttons, keys, a destroyed window, a close request and the end of the view
 * lead to finish, which settles the answer.
 */
#include "web_module/dialogs/script_dialogs.h"

#include <string>

#include "shell/glib_ptr.h"
#include "web_module/dialogs/dialog_rules.h"
#include "web_module/dialogs/page_close.h"

namespace quinar::web::dialogs {

namespace {

constexpr char kDataKey[] = "quinar-script-dialogs";

DialogKind kind_of(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return DialogKind::kAlert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return DialogKind::kConfirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return DialogKind::kPrompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return DialogKind::kLeavePage;
  }
  // A value outside the enumerators is treated as an alert, for which finish sets no answer.
  return DialogKind::kAlert;
}

// The dialog on show: the engine's request and its widgets.
struct Open {
  // The reference keeps the request alive after the signal handler has returned, until finish
  // closes it.
  glib::Ref<WebKitScriptDialog> script;
  DialogKind kind;
  GtkWidget* window = nullptr;  // GTK's toplevel list owns it until destroyed
  // Null unless the dialog is a prompt; stop is null unless the offer to stop was made.
  GtkWidget* entry = nullptr;
  GtkWidget* stop = nullptr;
};

struct PageDialogs {
  PageDialogs(GtkWindow* parent, WebKitWebView* page) : window(parent), view(page) {}
  GtkWindow* window;
  WebKitWebView* view;
  DialogRow row;
  std::optional<Open> open;
  // F5 while a dialog showed: the page's next dialogs would hold the reload
  // back, so they are answered at once until the page is loaded again.
  bool reloading = false;
  // The dialogs' own group: their grab never reaches the app's window.
  glib::Ref<GtkWindowGroup> group = glib::adopt(gtk_window_group_new());
};

PageDialogs* dialogs_of(gpointer view) {
  return static_cast<PageDialogs*>(g_object_get_data(G_OBJECT(view), kDataKey));
}

// Gives the page its answer and closes the window, once.
void finish(PageDialogs& dialogs, bool accepted) {
  if (!dialogs.open) return;
  // Moved out before anything else: destroying the window below emits "destroy", and
  // on_dialog_destroy must then find no open dialog, or the page would be answered twice.
  Open open = std::move(*dialogs.open);
  dialogs.open.reset();
  WebKitScriptDialog* script = open.script.get();
  switch (open.kind) {
    case DialogKind::kAlert:
      break;
    case DialogKind::kConfirm:
    case DialogKind::kLeavePage:
      webkit_script_dialog_confirm_set_confirmed(script, accepted);
      break;
    case DialogKind::kPrompt:
      // Not set: the page's prompt() gets null, as with Cancel.
      if (accepted) webkit_script_dialog_prompt_set_text(script, gtk_entry_get_text(GTK_ENTRY(open.entry)));
      break;
  }
  // Read while the check button still exists, and whatever the answer: a ticked box counts with
  // Cancel too.
  const bool stop = open.stop && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(open.stop));
  if (open.kind == DialogKind::kLeavePage) {
    // Staying is reported to the close request in page_close.cpp. The leave question is not
    // entered in the row of dialogs.
    if (!accepted) page_kept_window(dialogs.view);
  } else {
    dialogs.row.answered(DialogRow::Clock::now(), stop);
  }
  // Ends the page's wait, so the answer has to be set before this.
  webkit_script_dialog_close(script);
  if (open.window) gtk_widget_destroy(open.window);
}

void act_on_key(PageDialogs& dialogs, DialogKey key) {
  switch (key) {
    case DialogKey::kNone:
      return;
    case DialogKey::kReload:
      // Set before finish lets the script run on: if the page follows one alert with another, the
      // second is answered without a window and cannot delay the reload below. The flag falls when
      // the new page is committed.
      dialogs.reloading = true;
      finish(dialogs, false);
      webkit_web_view_reload(dialogs.view);
      return;
    // The dialog is not finished here. The window's delete-event handler dismisses it, or
    // destroying the window takes the dialog with it.
    case DialogKey::kClose:
      // A close request, as the window's close button makes it.
      gtk_window_close(dialogs.window);
      return;
  }
}

// Only these four modifiers are passed on; Caps Lock and Num Lock bits in the state are dropped.
DialogKey key_of(const GdkEventKey* event) {
  const auto mods = event->state;
  return dialog_key({.keyval = event->keyval,
                     .ctrl = (mods & GDK_CONTROL_MASK) != 0,
                     .shift = (mods & GDK_SHIFT_MASK) != 0,
                     .alt = (mods & GDK_MOD1_MASK) != 0,
                     .meta = (mods & (GDK_META_MASK | GDK_SUPER_MASK)) != 0});
}

gboolean on_dialog_key(GtkWidget*, GdkEventKey* event, gpointer view) {
  const DialogKey key = key_of(event);
  // FALSE leaves typing, Tab, Enter and Escape to GTK's own handling.
  if (key == DialogKey::kNone) return FALSE;
  act_on_key(*dialogs_of(view), key);
  return TRUE;
}

// On the app's window, ahead of the view: while a dialog holds the page's
// script, the page cannot answer the keys it is given.
gboolean on_window_key(GtkWidget*, GdkEventKey* event, gpointer view) {
  PageDialogs& dialogs = *dialogs_of(view);
  if (!dialogs.open) return FALSE;
  const DialogKey key = key_of(event);
  if (key == DialogKey::kNone) return FALSE;
  act_on_key(dialogs, key);
  return TRUE;
}

void on_response(GtkDialog*, gint response, gpointer view) {
  // Everything but the accept button declines, including Escape and the dialog's own close button.
  finish(*dialogs_of(view), response == GTK_RESPONSE_ACCEPT);
}

// Destroyed with the app's window (a close, a signal): the page is answered.
void on_dialog_destroy(GtkWidget* window, gpointer view) {
  PageDialogs& dialogs = *dialogs_of(view);
  if (dialogs.open && dialogs.open->window == window) {
    // The window is already being destroyed, so finish must not destroy it again.
    dialogs.open->window = nullptr;
    finish(dialogs, false);
  }
}

GtkWidget* make_label(const char* text, bool bold) {
  // Set as plain text, not markup, so "<" or "&" in a page's message shows as written.
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  if (bold) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    // The label holds its own reference to the list; this drops ours.
    pango_attr_list_unref(attributes);
  }
  return label;
}

void show(PageDialogs& dialogs, WebKitScriptDialog* script, DialogKind kind, bool offer_stop) {
  const DialogWords words = dialog_words(kind);
  GtkWidget* window = gtk_dialog_new();
  gtk_window_group_add_window(dialogs.group.get(), GTK_WINDOW(window));
  gtk_window_set_title(GTK_WINDOW(window), std::string(kDialogTitle).c_str());
  gtk_window_set_transient_for(GTK_WINDOW(window), dialogs.window);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);

  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(window));
  gtk_box_set_spacing(GTK_BOX(area), 12);
  gtk_container_set_border_width(GTK_CONTAINER(window), 12);
  if (!words.heading.empty()) {
    gtk_box_pack_start(GTK_BOX(area), make_label(std::string(words.heading).c_str(), true), FALSE, FALSE, 0);
  }
  const char* message = webkit_script_dialog_get_message(script);
  if (message && *message) gtk_box_pack_start(GTK_BOX(area), make_label(message, false), FALSE, FALSE, 0);
  Open open{glib::Ref<WebKitScriptDialog>::ref(script), kind, window};
  if (kind == DialogKind::kPrompt) {
    open.entry = gtk_entry_new();
    const char* text = webkit_script_dialog_prompt_get_default_text(script);
    gtk_entry_set_text(GTK_ENTRY(open.entry), text ? text : "");
    // Enter in the text field triggers the default button chosen below.
    gtk_entry_set_activates_default(GTK_ENTRY(open.entry), TRUE);
    gtk_box_pack_start(GTK_BOX(area), open.entry, FALSE, FALSE, 0);
  }
  if (offer_stop) {
    open.stop = gtk_check_button_new_with_mnemonic(std::string(kStopOffer).c_str());
    gtk_box_pack_start(GTK_BOX(area), open.stop, FALSE, FALSE, 0);
  }
  GtkWidget* cancel = nullptr;
  if (!words.cancel.empty()) {
    cancel = gtk_dialog_add_button(GTK_DIALOG(window), std::string(words.cancel).c_str(), GTK_RESPONSE_CANCEL);
  }
  GtkWidget* accept = gtk_dialog_add_button(GTK_DIALOG(window), std::string(words.accept).c_str(), GTK_RESPONSE_ACCEPT);
  // Without a cancel button, accept is the only choice. Otherwise the words for this kind decide
  // which button gets the keyboard, and the same button becomes the default.
  GtkWidget* first = words.keyboard_on_accept || !cancel ? accept : cancel;
  gtk_dialog_set_default_response(GTK_DIALOG(window), first == accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);

  g_signal_connect_object(window, "response", G_CALLBACK(on_response), dialogs.view, GConnectFlags(0));
  g_signal_connect_object(window, "destroy", G_CALLBACK(on_dialog_destroy), dialogs.view, GConnectFlags(0));
  g_signal_connect_object(window, "key-press-event", G_CALLBACK(on_dialog_key), dialogs.view, GConnectFlags(0));
  // Recorded before the window shows, so that its handlers find the dialog they belong to. The
  // local is moved from here, hence dialogs.open in the focus call.
  dialogs.open = std::move(open);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(dialogs.open->entry ? dialogs.open->entry : first);
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* script, gpointer) {
  PageDialogs& dialogs = *dialogs_of(view);
  const DialogKind kind = kind_of(webkit_script_dialog_get_dialog_type(script));
  // The leave question skips the checks below, since it may be the very answer a close or reload
  // is waiting for. Other kinds reach the row only when neither is pending, so dialogs answered
  // for that reason are not put to it.
  if (kind == DialogKind::kLeavePage) {
    show(dialogs, script, kind, false);
    return TRUE;
  }
  // While a close or a reload waits for the page, its dialogs would only
  // hold it.
  const auto shown = close_waits_for_page(view) || dialogs.reloading ? DialogRow::Show::kAnswerAtOnce
                                                                     : dialogs.row.opening(DialogRow::Clock::now());
  // Not taken: WebKit answers at once, as Cancel would.
  if (shown == DialogRow::Show::kAnswerAtOnce) return TRUE;
  show(dialogs, script, kind, shown == DialogRow::Show::kWithStopOffer);
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Until the commit the old page is still in place and may open dialogs, so the earlier load
  // events change nothing.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  PageDialogs& dialogs = *dialogs_of(view);
  dialogs.row.new_page();
  dialogs.reloading = false;
}

}  // namespace

// The state goes on the view before the handlers are connected, because they use it without a null
// check.
void install_script_dialogs(GtkWindow* window, WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), kDataKey, new PageDialogs(window, view), [](gpointer p) {
    auto* dialogs = static_cast<PageDialogs*>(p);
    // The dialog is a toplevel the view does not own, so it is answered and destroyed while the
    // state still exists.
    finish(*dialogs, false);
    delete dialogs;
  });
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  // Tied to the view: the handler on the window goes when the view does.
  g_signal_connect_object(window, "key-press-event", G_CALLBACK(on_window_key), view, GConnectFlags(0));
}

void dismiss_page_dialog(WebKitWebView* view) {
  PageDialogs* dialogs = dialogs_of(view);
  // Called before WebKit is asked to close the page. A view without installed dialogs, or with
  // none open, is left alone.
  if (dialogs && dialogs->open && dialogs->open->kind != DialogKind::kLeavePage) finish(*dialogs, false);
}

}  // namespace quinar::web::dialogs
