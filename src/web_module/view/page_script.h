// The script placed into every top-frame document: the marker object, the
// reload keys and the routing of links through ordinary navigations. A
// download link to a file the page made itself (blob:, data:) is left to
// the engine, whose navigation the window turns into a saved file.
#pragma once

#include <string>
#include <string_view>

namespace quinar::web::view {

// The site address goes between the quotes of a string literal as it is:
// the build refuses addresses with a double quote, backslash or line break.
std::string page_script(std::string_view sitio);

}  // namespace quinar::web::view
