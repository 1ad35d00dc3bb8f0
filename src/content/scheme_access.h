// Who may read the program's own scheme: its own pages only. WebKit keeps
// other origins from displaying the scheme (it is registered as display
// isolated), but lets a synchronous XMLHttpRequest through; such a request
// carries the Origin of the page that made it.
#pragma once

#include <optional>
#include <string_view>

namespace quinar::content {

// origin_header: the request's "Origin" header, when it has one (a
// navigation and a same-origin GET have none). own_origin: the origin of the
// scheme's pages, as the "Access-Control-Allow-Origin" header names it.
bool may_answer(std::optional<std::string_view> origin_header, std::string_view own_origin);

}  // namespace quinar::content
