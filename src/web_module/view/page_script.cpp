/*
 * Builds the JavaScript that runs in the page itself from fixed pieces, the build's version and
 * the site address, and hands out two fixed scripts for the window's own world. The two worlds
 * share the document but not their JavaScript objects, so the scripts talk by DOM events: the page
 * script dispatches one on the document, and a listener in the other world passes the matter to a
 * native message handler. A title goes one way only, while a notification's answer comes back as
 * an event on the window. The functions return text and keep no state; the title flag and the
 * queue of waiting notifications live in each document's own closure.
 */
#include "web_module/view/page_script.h"

#include "config.h"

namespace quinar::web::view {

namespace {

// The version is part of the fixed text; only the site address varies (in
// the marker, and where the reload keys bring a blank page back to the site).
constexpr std::string_view kBeforeVersion = R"JS((() => {
  window.quinarEscritorio = { version: ")JS";
// Each piece but the last ends inside an open string literal, and the next one starts by closing
// it, so the pieces fit together in one order only.
constexpr std::string_view kBeforeSitio = R"JS(", sitio: ")JS";
// Ctrl+R and Meta+R reload, also with Caps Lock on, since the key is lowercased; Ctrl+Shift+R
// passes through to the page. On a blank page location.replace takes over its history entry, so
// Back does not return to it.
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
// The title flag covers one title more: after "a\0b" it is true, so a following "c" is told as
// well and clears it, and a "d" after that sends nothing. Notifications are matched to answers by
// order alone, so each one queued needs exactly one answer event, or later answers reach the wrong
// notification. The push comes in time because the question is cancelled during dispatch, while
// its answer arrives later from a promise.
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
    if (pageMade && link.hasAttribute("download")) {
      // The engine hands the name over cut at its first NUL: the link holds
      // it without one for as long as the click lasts.
      const name = link.getAttribute("download");
      if (name.includes("\0")) {
        link.setAttribute("download", name.replaceAll("\0", ""));
        setTimeout(() => link.setAttribute("download", name));
      }
      return;
    }
    if (pageMade || link.getAttribute("target") === "_blank" || link.origin !== location.origin ||
        link.hasAttribute("download")) {
      event.preventDefault();
      location.href = link.href;
    }
  }, true);
  // The engine also hands the window the page's title cut at its first NUL:
  // a title set with one is told whole (by the window's own world), and so
  // is the next, which replaces it.
  const title = Object.getOwnPropertyDescriptor(Document.prototype, "title");
  if (title && title.get && title.set) {
    let told = false;
    Object.defineProperty(Document.prototype, "title", { ...title, set(value) {
      title.set.call(this, value);
      if (this !== document) return;
      const cut = title.get.call(this).includes("\0");
      if (cut || told) document.dispatchEvent(new Event("quinar-titulo"));
      told = cut;
    } });
  }
  // Nor does the engine tell the page of a notification the desktop cannot
  // show (no notification service): the window's world says so, one answer
  // per notification in turn, and the page hears "error", as in a browser,
  // in place of "show".
  if (typeof Notification === "function") {
    const Native = Notification;
    const waiting = [];
    addEventListener("quinar-aviso-mostrable", () => waiting.shift(), true);
    addEventListener("quinar-aviso-fallido", () => {
      const notification = waiting.shift();
      if (notification) notification.dispatchEvent(new Event("error"));
    }, true);
    window.Notification = class Notification extends Native {
      // The engine's own (a service worker's) are notifications too.
      static [Symbol.hasInstance](value) { return value instanceof Native; }
      constructor(...args) {
        super(...args);
        // Awaited only where the window's world takes the question (it
        // cancels the event): where the engine delivers them, none does.
        if (!document.dispatchEvent(new Event("quinar-aviso", { cancelable: true }))) waiting.push(this);
      }
    };
  }
})();
)JS";

// In the window's own world: the page's title, whole, when the page script
// says it holds a NUL.
constexpr std::string_view kTitleTeller = R"JS((() => {
  const teller = window.webkit.messageHandlers.quinarTitulo;
  document.addEventListener("quinar-titulo", () => teller.postMessage(document.title), true);
})();
)JS";

// In the window's own world: for each notification the page makes, whether
// the desktop can show it, back to the page script.
constexpr std::string_view kNotificationAsker = R"JS((() => {
  const asker = window.webkit.messageHandlers.quinarAvisos;
  document.addEventListener("quinar-aviso", (event) => {
    event.preventDefault();  // taken: an answer comes
    asker.postMessage(null).then((shown) => {
      dispatchEvent(new Event(shown ? "quinar-aviso-mostrable" : "quinar-aviso-fallido"));
    }, () => dispatchEvent(new Event("quinar-aviso-mostrable")));
  }, true);
})();
)JS";

}  // namespace

// The handler name and the event name are written out in the script, so they must stay equal to
// kTitleHandler and to the event the page script dispatches. The event carries no text: the script
// reads document.title itself.
std::string_view title_teller_script() { return kTitleTeller; }

// The script calls then() on what postMessage returns, so the handler must be registered as one
// with a reply. A failed reply counts as shown: the notification leaves the queue and hears no
// error.
std::string_view notification_asker_script() { return kNotificationAsker; }

// With version 1.2 and address S the marker reads version: "1.2", sitio: "S", and the reload
// branch reads location.replace("S").
std::string page_script(std::string_view sitio) {
  std::string text;
  // The address counts twice because it is inserted twice; the 16 leaves room for the version, the
  // one part not measured. A longer version costs a reallocation, not a cut text.
  text.reserve(kBeforeVersion.size() + kBeforeSitio.size() + kAfterSitio.size() + kAfterReloadSitio.size() + 16 +
               2 * sitio.size());
  text.append(kBeforeVersion).append(build::kVersion).append(kBeforeSitio).append(sitio).append(kAfterSitio);
  // This second copy of the address lands in the location.replace call that the previous piece
  // left open.
  text.append(sitio).append(kAfterReloadSitio);
  return text;
}

}  // namespace quinar::web::view
