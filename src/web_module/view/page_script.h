// The script placed into every top-frame document: the marker object, the
// reload keys and the routing of links through ordinary navigations. A
// download link to a file the page made itself (blob:, data:) is left to
// the engine, whose navigation the window turns into a saved file. A
// download name or a title with a NUL, which the engine would cut there,
// reaches the window whole.
#pragma once

#include <string>
#include <string_view>

namespace quinar::web::view {

// The site address goes between the quotes of a string literal as it is:
// the build refuses addresses with a double quote, backslash or line break.
std::string page_script(std::string_view sitio);

// The window's own scripts run in a world of their own, apart from the
// page's: pages reach no native function of the window. The page script
// tells them, by events on the document, what they pass on.
inline constexpr char kWindowWorld[] = "quinar";

// The handler through which the window's world tells the page's title whole
// when it holds a NUL, and that script.
inline constexpr std::string_view kTitleHandler = "quinarTitulo";
std::string_view title_teller_script();

// The handler, with a reply, that the window's world asks whether the
// desktop can show a notification the page made, and that script.
inline constexpr std::string_view kNotificationHandler = "quinarAvisos";
std::string_view notification_asker_script();

}  // namespace quinar::web::view
