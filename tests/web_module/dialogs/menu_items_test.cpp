// The right-click menu's labels: Spanish, and new-window items only where
// the desktop's browser takes the address.
#include "web_module/dialogs/menu_items.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quinar::web::dialogs {
namespace {

// An expected value of nullopt means that the item is left out of the menu, which is not the same
// as an empty label.
struct Item {
  std::string name;
  WebKitContextMenuAction action;
  std::string engine_label;
  std::string address;
  std::optional<std::string> expected;
};

class MenuItemCase : public ::testing::TestWithParam<Item> {};

TEST_P(MenuItemCase, Labels) {
  const Item& item = GetParam();
  EXPECT_EQ(menu_label(item.action, item.engine_label, item.address), item.expected);
}

const Item kItems[] = {
    {"LinkInNewWindowGoesToTheBrowser", WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
     "Abrir enlace en una _ventana nueva", "https://quinar.tesbra.com/app/otra", "Abrir enlace en el _navegador"},
    {"PlainHttpToo", WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "", "HTTP://example.com/",
     "Abrir enlace en el _navegador"},
    {"MailtoIsNoBrowsersAddress", WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "", "mailto:a@example.com",
     std::nullopt},
    {"ImageInNewWindowGoesToTheBrowser", WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
     "Abrir _imagen en una ventana nueva", "https://quinar.tesbra.com/app/vela.png", "Abrir imagen en el _navegador"},
    {"ABlobImageOpensNowhere", WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "",
     "blob:https://quinar.tesbra.com/1234", std::nullopt},
    {"ADataImageOpensNowhere", WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "",
     "data:image/png;base64,AA==", std::nullopt},
    {"AFrameNeverOpens", WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, "", "https://example.com/", std::nullopt},
    {"CopyLink", WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "_Copiar dirección del enlace", "",
     "Copiar la _dirección del enlace"},
    {"WebKitsOwnExtraGoes", WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, "Copy Link with Highlight", "", std::nullopt},
    {"TheInspectorGoes", WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, "Inspeccionar _elemento", "", std::nullopt},
    {"ASpellingGuessIsItsWord", WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, "vela", "", "vela"},
    {"Paste", WEBKIT_CONTEXT_MENU_ACTION_PASTE, "Paste", "", "_Pegar"},
};

// GoogleTest builds the test's name from this string, so each row's name must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Items, MenuItemCase, ::testing::ValuesIn(kItems),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quinar::web::dialogs
