// The right-click menu in the app's words: every item WebKit proposes gets a
// Spanish label of ours (the engine's catalogue lacks some), WebKit's own
// extras that only run under its label are left out, and the items that
// would open a new window, which the app never opens, say where the address
// really goes (the desktop's browser) or are left out.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace quinar::web::dialogs {

// The label for one proposed item, or nothing: the item goes. engine_label
// is the label WebKit gave it; address is what a new-window item would open
// (the link, image or media under the pointer).
std::optional<std::string> menu_label(WebKitContextMenuAction action, std::string_view engine_label,
                                      std::string_view address);

// Items whose submenu is GTK's own (input methods, control characters),
// already in the desktop's language: only the item itself is relabelled.
bool keeps_own_submenu(WebKitContextMenuAction action);

}  // namespace quinar::web::dialogs
