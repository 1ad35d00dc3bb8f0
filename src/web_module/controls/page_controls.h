// The browser controls of the window: zoom with Ctrl and the keys or the
// wheel, remembered in the settings file, and printing with Ctrl+P.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "web_module/permissions/settings_store.h"

namespace quinar::web::controls {

// Sets the remembered zoom at once, so the first page already shows at it.
void install_page_controls(GtkWindow* window, WebKitWebView* view,
                           std::shared_ptr<permissions::SettingsStore> settings);

}  // namespace quinar::web::controls
