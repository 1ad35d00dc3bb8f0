// The language pages see (navigator.language, Intl's default, the
// Accept-Language header). WebKit takes it from the process's locale, and
// from a C locale with a codeset (C.UTF-8, the usual one of containers and
// remote shells) it makes "C", which is no language tag: a site's Intl
// calls with it throw. WebKit itself gives "en-US" for a plain "C".
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace quinar::web::view {

// locale_name as setlocale() reports it ("es_ES.UTF-8", "C.UTF-8"). The
// language tag pages should see instead of WebKit's own choice, or nothing
// when WebKit's is right.
std::optional<std::string> page_language(std::string_view locale_name);

// Applies it to the context, from the locale GTK set up.
void set_page_language(WebKitWebContext* context);

}  // namespace quinar::web::view
