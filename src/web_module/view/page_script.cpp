#include "web_module/view/page_script.h"

#include "config.h"

namespace quinar::web::view {

namespace {

// The version is part of the fixed text; only the site address varies (in
// the marker, and where the reload keys bring a blank page back to the site).
constexpr std::string_view kBeforeVersion = R"JS((() => {
  window.quinarEscritorio = { version: ")JS";
constexpr std::string_view kBeforeSitio = R"JS(", sitio: ")JS";
constexpr std::string_view kAfterSitio = R"JS(" };
  addEventListener("keydown", (event) => {
    const key = event.key;
    const ctrl = event.ctrlKey || event.metaKey;
    if (key === "F5" || (ctrl && !event.altKey && !event.shiftKey && String(key).toLowerCase() === "r")) {
      event.preventDefault();
      event.stopPropagation();
      // A blank page (one a site page went to) has nothing to reload: the
      // keys bring the site back.
      if (location.protocol === "about:") {
        location.replace(")JS";
constexpr std::string_view kAfterReloadSitio = R"JS(");
      } else {
        location.reload();
      }
      return;
    }
    // Alt+Left and Alt+Right, and the keyboard's Back and Forward keys, step
    // through the history as the mouse's buttons do: once the page's own
    // listeners have had the key, unless one of them cancelled it.
    const alone = !ctrl && !event.shiftKey;
    const step = key === "BrowserBack" ? -1 : key === "BrowserForward" ? 1
      : alone && event.altKey && key === "ArrowLeft" ? -1 : alone && event.altKey && key === "ArrowRight" ? 1 : 0;
    if (step) setTimeout(() => { if (!event.defaultPrevented) history.go(step); });
  }, true);
  addEventListener("click", (event) => {
    let link = null;
    for (let node = event.target instanceof Element ? event.target : null; node; node = node.parentElement) {
      if (node instanceof HTMLAnchorElement && node.hasAttribute("href")) {
        link = node;
        break;
      }
    }
    if (!link || event.button !== 0) return;
    const pageMade = link.protocol === "blob:" || link.protocol === "data:";
    if (pageMade && link.hasAttribute("download")) return;
    if (pageMade || link.getAttribute("target") === "_blank" || link.origin !== location.origin ||
        link.hasAttribute("download")) {
      event.preventDefault();
      location.href = link.href;
    }
  }, true);
})();
)JS";

}  // namespace

std::string page_script(std::string_view sitio) {
  std::string text;
  text.reserve(kBeforeVersion.size() + kBeforeSitio.size() + kAfterSitio.size() + kAfterReloadSitio.size() + 16 +
               2 * sitio.size());
  text.append(kBeforeVersion).append(build::kVersion).append(kBeforeSitio).append(sitio).append(kAfterSitio);
  text.append(sitio).append(kAfterReloadSitio);
  return text;
}

}  // namespace quinar::web::view
