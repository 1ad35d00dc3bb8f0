#include "web_module/view/page_language.h"

#include <clocale>

namespace quinar::web::view {

std::optional<std::string> page_language(std::string_view locale_name) {
  // The language part: what comes before the territory, codeset or modifier.
  const std::string_view language = locale_name.substr(0, locale_name.find_first_of("_.@"));
  if (language == "C" || language == "POSIX") return "en-US";
  return std::nullopt;
}

void set_page_language(WebKitWebContext* context) {
  // The category WebKit reads the page's language from.
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  if (!locale) return;
  if (const auto tag = page_language(locale)) {
    const char* languages[] = {tag->c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
  }
}

}  // namespace quinar::web::view
