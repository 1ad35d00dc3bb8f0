#include "web_module/dialogs/context_menu.h"

#include <string>
#include <vector>

#include "shell/glib_ptr.h"
#include "web_module/dialogs/menu_items.h"

namespace quinar::web::dialogs {

namespace {

// The label WebKit gave an item: only its GtkAction tells it.
std::string engine_label(WebKitContextMenuItem* item) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkAction* action = webkit_context_menu_item_get_action(item);
  const char* label = action ? gtk_action_get_label(action) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  return label ? label : "";
}

// What an item that asks for a new window would open.
std::string address_for(WebKitContextMenuAction action, WebKitHitTestResult* hit) {
  const char* uri = nullptr;
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      uri = webkit_hit_test_result_get_link_uri(hit);
      break;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      uri = webkit_hit_test_result_get_image_uri(hit);
      break;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      uri = webkit_hit_test_result_get_media_uri(hit);
      break;
    default:
      break;
  }
  return uri ? uri : "";
}

// The menu's items again, each with our label, the rest left out, and no
// separator left at either end or doubled.
void relabel(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  std::vector<WebKitContextMenuItem*> kept;  // floating until appended
  bool separator_due = false;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    if (webkit_context_menu_item_is_separator(item)) {
      separator_due = !kept.empty();
      continue;
    }
    // Our label would come enabled: an item WebKit greyed out (Back with
    // no history) is left out rather than offered and dead.
    GAction* was = webkit_context_menu_item_get_gaction(item);
    if (was && !g_action_get_enabled(was)) continue;
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    const auto label = menu_label(action, engine_label(item), address_for(action, hit));
    if (!label) continue;
    WebKitContextMenuItem* ours = nullptr;
    if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) {
      auto held = glib::Ref<WebKitContextMenu>::ref(submenu);
      webkit_context_menu_item_set_submenu(item, nullptr);  // a submenu has one parent
      if (!keeps_own_submenu(action)) relabel(submenu, hit);
      if (webkit_context_menu_get_n_items(submenu) == 0) continue;
      ours = webkit_context_menu_item_new_with_submenu(label->c_str(), submenu);
    } else {
      // WebKit's action under our label; a check box keeps its mark.
      ours = webkit_context_menu_item_new_from_stock_action_with_label(action, label->c_str());
      if (auto state = glib::adopt(was ? g_action_get_state(was) : nullptr)) {
        g_action_change_state(webkit_context_menu_item_get_gaction(ours), state.get());
      }
    }
    if (separator_due) kept.push_back(webkit_context_menu_item_new_separator());
    separator_due = false;
    kept.push_back(ours);
  }
  webkit_context_menu_remove_all(menu);
  for (WebKitContextMenuItem* item : kept) webkit_context_menu_append(menu, item);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  relabel(menu, hit);
  return webkit_context_menu_get_n_items(menu) == 0;  // nothing left: no menu
}

}  // namespace

void install_context_menu(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace quinar::web::dialogs
