// The page's dialogs and the right-click menu on a real web view: the
// dialogs' Spanish buttons and answers, the offer to stop a run of them, and
// the menu's items relabelled or left out.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "support/web_view_fixture.h"
#include "web_module/dialogs/context_menu.h"
#include "web_module/dialogs/script_dialogs.h"

namespace quinar::web::dialogs {
namespace {

using testing::WebViewFixture;

// A page's prompt() or confirm() does not return until its dialog is answered, so a test cannot
// wait for the script first. The order is start(), wait_dialog(), gtk_dialog_response() and then
// wait_result() on the string that start() handed back. A stopped dialog is the exception: its
// script ends with nothing to answer.
class DialogsGlue : public WebViewFixture {
 protected:
  // The cast needs the view to sit inside a toplevel window already; the dialogs are recognised
  // later by being transient for this same window.
  GtkWindow* window() { return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view()))); }

  // Starts a script whose result comes later: it waits on a dialog.
  std::shared_ptr<std::string> start(const std::string& script) {
    // Owned jointly by the test and the pending callback, so a script that ends after the test has
    // stopped waiting still writes to live memory.
    auto result = std::make_shared<std::string>();
    webkit_web_view_evaluate_javascript(
        view(), script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
          // Takes back the heap copy of the shared_ptr made for the C callback's data pointer and
          // frees it on return; the string itself lives on while the test holds its own share.
          std::unique_ptr<std::shared_ptr<std::string>> out(static_cast<std::shared_ptr<std::string>*>(data));
          auto value = glib::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, nullptr));
          // g_strdup() makes the failure text heap memory like the other branch's, since the same
          // owner frees both. A script that throws gives no value and ends as "(failed)", so a
          // waiting test sees a mismatch and not a timeout.
          glib::Unique<char> text(value ? jsc_value_to_string(value.get()) : g_strdup("(failed)"));
          **out = text.get();
        },
        new std::shared_ptr<std::string>(result));
    return result;
  }

  // The page's dialog on show, once it is.
  GtkDialog* wait_dialog() {
    // Stays null when the wait gives up, so callers assert on it before touching the dialog.
    GtkDialog* found = nullptr;
    wait_for([&] {
      // The list's nodes belong to the caller and are freed here; the windows in it are only
      // borrowed.
      glib::Unique<GList> toplevels(gtk_window_list_toplevels());
      for (GList* node = toplevels.get(); node; node = node->next) {
        // Other toplevels, hidden dialogs and dialogs of another window are passed over, so only
        // one shown for this view's window counts.
        if (GTK_IS_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data)) &&
            gtk_window_get_transient_for(GTK_WINDOW(node->data)) == window()) {
          found = GTK_DIALOG(node->data);
        }
      }
      return found != nullptr;
    });
    return found;
  }

  // The label keeps its mnemonic underscore, so "_Aceptar" is what a test expects. A response
  // without a button gives "(none)", because a std::string cannot be built from null.
  static std::string button(GtkDialog* dialog, int response) {
    GtkWidget* widget = gtk_dialog_get_widget_for_response(dialog, response);
    return widget ? gtk_button_get_label(GTK_BUTTON(widget)) : "(none)";
  }

  GtkWidget* stop_offer(GtkDialog* dialog) {
    GtkWidget* found = nullptr;
    // GTK wants a plain function pointer and the walk has to call itself, which a lambda cannot do
    // by name; hence a static member of a local struct. It goes down through nested containers, so
    // the check box is found at any depth.
    struct Walk {
      static void visit(GtkWidget* widget, gpointer data) {
        if (GTK_IS_CHECK_BUTTON(widget)) *static_cast<GtkWidget**>(data) = widget;
        if (GTK_IS_CONTAINER(widget)) gtk_container_foreach(GTK_CONTAINER(widget), visit, data);
      }
    };
    gtk_container_foreach(GTK_CONTAINER(gtk_dialog_get_content_area(dialog)), Walk::visit, &found);
    return found;
  }

  ::testing::AssertionResult wait_result(const std::shared_ptr<std::string>& result, const std::string& expected) {
    // An empty string means "not finished yet", so a script whose result is itself empty would
    // only run out the wait.
    if (wait_for([&] { return !result->empty(); }) && *result == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the script gave \"" << *result << "\", not \"" << expected << "\"";
  }
};

TEST_F(DialogsGlue, APromptHasSpanishButtonsAndGivesTheTypedTextOrNull) {
  install_script_dialogs(window(), view());
  ASSERT_TRUE(load_and_wait("about:blank"));

  auto result = start("prompt('¿Cuántas velas?', '10')");
  GtkDialog* dialog = wait_dialog();
  ASSERT_NE(dialog, nullptr) << "no dialog for prompt()";
  EXPECT_EQ(button(dialog, GTK_RESPONSE_CANCEL), "_Cancelar");
  EXPECT_EQ(button(dialog, GTK_RESPONSE_ACCEPT), "_Aceptar");
  EXPECT_EQ(stop_offer(dialog), nullptr) << "a first dialog offers no stop";
  struct Find {
    static void entry(GtkWidget* widget, gpointer data) {
      if (GTK_IS_ENTRY(widget)) *static_cast<GtkWidget**>(data) = widget;
    }
  };
  GtkWidget* entry = nullptr;
  // Looks at the content area's direct children only, unlike stop_offer(): an entry moved into a
  // nested box would not be found here.
  gtk_container_foreach(GTK_CONTAINER(gtk_dialog_get_content_area(dialog)), Find::entry, &entry);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "10");
  // Differs from the default "10", so the answer shows that the typed text is returned and not the
  // suggestion.
  gtk_entry_set_text(GTK_ENTRY(entry), "25");
  gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
  EXPECT_TRUE(wait_result(result, "25"));

  result = start("String(prompt('¿Cuántas velas?', '10'))");
  dialog = wait_dialog();
  ASSERT_NE(dialog, nullptr);
  gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
  EXPECT_TRUE(wait_result(result, "null"));
}

TEST_F(DialogsGlue, TheFourthInARowOffersToStopAndStoppedOnesAnswerAtOnce) {
  install_script_dialogs(window(), view());
  ASSERT_TRUE(load_and_wait("about:blank"));
  for (int n = 1; n <= 4; ++n) {
    auto result = start("String(confirm('¿Comprar?'))");
    GtkDialog* dialog = wait_dialog();
    ASSERT_NE(dialog, nullptr) << "no dialog for confirm() " << n;
    GtkWidget* stop = stop_offer(dialog);
    // Confirms 1 to 3 must have no check box and the 4th must have one; an offer that comes early
    // fails as well as one that is missing.
    EXPECT_EQ(stop != nullptr, n == 4) << "confirm() " << n;
    // Ticked before the response, which ends the dialog. The 4th confirm() still returns "true":
    // the stop applies from the next one on.
    if (stop) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(stop), TRUE);
    gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(wait_result(result, "true")) << "confirm() " << n;
  }
  // Stopped: no dialog, and the page's confirm() is answered as Cancel.
  EXPECT_TRUE(wait_result(start("String(confirm('¿Vender?'))"), "false"));
  // Another page may show its dialogs again.
  ASSERT_TRUE(load_and_wait("data:text/html,<title>otra</title>"));
  auto result = start("String(confirm('¿Comprar?'))");
  GtkDialog* dialog = wait_dialog();
  ASSERT_NE(dialog, nullptr) << "a new page's dialogs show again";
  gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
  EXPECT_TRUE(wait_result(result, "false"));
}

// The labels of a menu's items, "-" for a separator, submenus in brackets.
std::string labels_of(WebKitContextMenu* menu) {
  std::string out;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    // Written before each item but the first, so a separator left at either end of the menu would
    // show up as a leading or trailing "-".
    if (!out.empty()) out += " | ";
    if (webkit_context_menu_item_is_separator(item)) {
      out += "-";
      continue;
    }
    // GtkAction is deprecated in GTK 3, but it is how a stock item's label is read back here.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    out += gtk_action_get_label(webkit_context_menu_item_get_action(item));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) out += " [" + labels_of(submenu) + "]";
  }
  return out;
}

struct MenuCase {
  const char* name;
  const char* link;
  const char* expected;
};

class ContextMenuGlue : public DialogsGlue, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ContextMenuGlue, RelabelsAndLeavesOut) {
  install_context_menu(view());
  auto menu = glib::adopt(webkit_context_menu_new());
  auto stock = [&](WebKitContextMenuAction action) {
    webkit_context_menu_append(menu.get(), webkit_context_menu_item_new_from_stock_action(action));
  };
  auto separator = [&] { webkit_context_menu_append(menu.get(), webkit_context_menu_item_new_separator()); };
  // Separators stand first, last and doubled on purpose. The expected texts have none at the ends
  // and one between groups, also where the items beside them were left out.
  separator();
  stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK);
  stock(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW);
  separator();
  separator();
  stock(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD);
  auto action = glib::adopt(g_simple_action_new("resaltado", nullptr));
  // An item with an action of its own and an English label, which must disappear from the result.
  webkit_context_menu_append(menu.get(), webkit_context_menu_item_new_from_gaction(
                                             G_ACTION(action.get()), "Copy Link with Highlight", nullptr));
  stock(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT);
  separator();
  auto font = glib::adopt(webkit_context_menu_new());
  // Appending takes over a new item's floating reference, so the items are not adopted as the
  // menus are. Bold sits in a submenu to show that relabelling reaches nested items.
  webkit_context_menu_append(font.get(),
                             webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_BOLD));
  auto* font_item = webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU);
  webkit_context_menu_item_set_submenu(font_item, font.get());
  webkit_context_menu_append(menu.get(), font_item);
  separator();

  auto hit = glib::adopt(
      WEBKIT_HIT_TEST_RESULT(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context", WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK,
                                          "link-uri", GetParam().link, nullptr)));
  gboolean handled = FALSE;
  // Emitted by hand in place of a right click, with no event. The handler edits the menu in place,
  // so the same object is read afterwards; FALSE lets WebKit go on to show it.
  g_signal_emit_by_name(view(), "context-menu", menu.get(), nullptr, hit.get(), &handled);
  EXPECT_FALSE(handled) << "the menu shows";
  EXPECT_EQ(labels_of(menu.get()), GetParam().expected);
}

const MenuCase kMenus[] = {
    {"AnOutsideLinkOpensInTheBrowser", "https://noticias.example/velas",
     "_Abrir enlace | Abrir enlace en el _navegador | - | Copiar la _dirección del enlace | - | _Tipografía "
     "[_Negrita]"},
    {"ALinkNoBrowserTakesLosesTheItem", "data:text/html,hola",
     "_Abrir enlace | - | Copiar la _dirección del enlace | - | _Tipografía [_Negrita]"},
};

INSTANTIATE_TEST_SUITE_P(Menus, ContextMenuGlue, ::testing::ValuesIn(kMenus),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::web::dialogs
