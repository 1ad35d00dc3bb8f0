#include "web_module/recovery/error_view.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace quinar::web::recovery {

namespace {

std::optional<Trouble> trouble_of_io_error(int code) {
  switch (code) {
    case G_IO_ERROR_CANCELLED:
      return std::nullopt;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_HOST_UNREACHABLE:
      return Trouble::NoConnection;
    default:  // refused, timed out, closed, a proxy's failure...
      return Trouble::NotAnswering;
  }
}

std::string escape_html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Replaces what lies between `opening` (up to the tag's ">") and the next
// "<" or `closing`; false when the page has no such place.
bool replace_after(std::string& page, std::string_view opening, std::string_view end, std::string_view text) {
  const auto found = page.find(opening);
  if (found == std::string::npos) return false;
  const auto start = found + opening.size();
  const auto stop = page.find_first_of(end, start);
  if (stop == std::string::npos) return false;
  page.replace(start, stop - start, text);
  return true;
}

bool is_web_address(std::string_view address) {
  const auto has_scheme = [&](std::string_view scheme) {
    return address.size() >= scheme.size() && g_ascii_strncasecmp(address.data(), scheme.data(), scheme.size()) == 0;
  };
  return has_scheme("https://") || has_scheme("http://");
}

// The engine's ends of a load that a redirect took elsewhere: the policy's
// refusal (102), its own block of data: and about: targets (103, after an
// empty error document of its own), or, for a target of another scheme, a
// cancellation or a failure without a domain.
bool is_refused_redirect(const LoadError& error, std::string_view failed, std::string_view started) {
  if (failed == started) return false;
  if (!is_web_address(failed)) return true;
  return error.domain == "WebKitPolicyError" &&
         (error.code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE ||
          error.code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT);
}

}  // namespace

AfterFailedLoad after_failed_load(const LoadError& error, std::string_view failed, std::string_view started,
                                  bool page_on_show, std::string_view site) {
  using Step = AfterFailedLoad::Step;
  const std::string_view stand_in = is_web_address(failed) ? failed : is_web_address(started) ? started : site;
  if (is_refused_redirect(error, failed, started)) {
    if (page_on_show) return {Step::kKeepPage, Trouble::NotAnswering, {}};
    // The view stands in for the address that redirected, which F5 asks again.
    return {Step::kShowErrorView, Trouble::NotAnswering, std::string(is_web_address(started) ? started : site)};
  }
  const auto trouble = trouble_of_failed_load(error);
  if (!trouble) return {};
  return {Step::kShowErrorView, *trouble, std::string(stand_in)};
}

std::optional<Trouble> trouble_of_failed_load(const LoadError& error) {
  const std::string_view domain = error.domain;
  if (domain == "WebKitNetworkError") {
    switch (error.code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED:         // replaced by another navigation, or stopped
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:  // an address that is no page at all
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
        return std::nullopt;
      default:
        return Trouble::NotAnswering;
    }
  }
  // Decisions, not failures: the navigation policy's refusals and the loads
  // turned into downloads or handed to the media player.
  if (domain == "WebKitPolicyError" || domain == "WebKitPluginError" || domain == "WebKitDownloadError") {
    return std::nullopt;
  }
  if (domain == "g-tls-error-quark") return Trouble::Certificate;
  if (domain == "g-resolver-error-quark") return Trouble::NoConnection;
  if (domain == "g-io-error-quark") return trouble_of_io_error(error.code);
  return Trouble::NotAnswering;
}

Wording wording_of(Trouble trouble) {
  switch (trouble) {
    case Trouble::NoConnection:
      return {"Sin conexión: Quinar no puede llegar a internet. Revisa la red y vuelve a intentarlo.", "Reintentar",
              ButtonAction::Retry};
    case Trouble::NotAnswering:
      return {"El sitio de Quinar no responde en este momento. Vuelve a intentarlo en unos minutos.", "Reintentar",
              ButtonAction::Retry};
    case Trouble::Certificate:
      // Never a way past it: only asking again, which checks again.
      return {
          "La conexión con Quinar no es segura: el certificado del sitio no es válido, así que Quinar no lo "
          "abrirá.",
          "Reintentar", ButtonAction::Retry};
    case Trouble::Crashed:
      break;
  }
  return {"Quinar se ha detenido inesperadamente.", "Recargar", ButtonAction::Site};
}

std::optional<std::string> fill_error_view(std::string_view page, const Wording& wording) {
  std::string filled(page);
  const std::string_view action = wording.action == ButtonAction::Retry ? "reintentar" : "sitio";
  if (!replace_after(filled, "id=\"msg\">", "<", escape_html(wording.message)) ||
      !replace_after(filled, "id=\"again\" type=\"button\">", "<", escape_html(wording.button)) ||
      !replace_after(filled, "<body data-accion=\"", "\"", action)) {
    return std::nullopt;
  }
  return filled;
}

bool retry_when_network_changes(bool was_available, bool available, bool view_shows) {
  return view_shows && available && !was_available;
}

}  // namespace quinar::web::recovery
