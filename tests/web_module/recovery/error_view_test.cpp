/*
 * Checks how a failed load becomes the error view, from the engine's error to the page the user
 * sees. An error's domain and code are first sorted into a kind of trouble or none; the trouble
 * gives a message, a button and its action, and these are filled into a stored HTML page. Two
 * further decisions are tested as plain functions: whether a change of network retries the load,
 * and whether a failed load leaves the page, shows the view or is left to the engine. Nothing here
 * needs a web view or a network, so each rule is a row in a table.
 */
#include "web_module/recovery/error_view.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <string>

#include "content/assets.h"
#include "content/local_scheme.h"

namespace quinar::web::recovery {
namespace {

// The domain is held as the text of its GLib quark, since a code means something only within its
// domain. An expected value of nullopt means that the failure brings up no view.
struct FailureCase {
  const char* name;
  const char* domain;
  int code;
  std::optional<Trouble> expected;
};

class FailedLoad : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedLoad, ShowsTheViewOnlyForTheUsersTrouble) {
  EXPECT_EQ(trouble_of_failed_load({GetParam().domain, GetParam().code}), GetParam().expected);
}

constexpr std::optional<Trouble> kNone;

// The domain alone does not settle the answer: within "g-io-error-quark", a cancelled operation
// gives none, an unreachable host NoConnection and a timeout NotAnswering. For "g-tls-error-quark"
// both codes tried here give Certificate. A cancelled load counts as no trouble whether WebKit or
// GIO reports it.
INSTANTIATE_TEST_SUITE_P(
    Errors, FailedLoad,
    testing::Values(
        // Not failures of the site: left as they are.
        FailureCase{"replaced_by_another_navigation", "WebKitNetworkError", WEBKIT_NETWORK_ERROR_CANCELLED, kNone},
        FailureCase{"refused_by_the_policy_or_a_download", "WebKitPolicyError",
                    WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, kNone},
        FailureCase{"cannot_show_the_type", "WebKitPolicyError", WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, kNone},
        FailureCase{"handed_to_the_media_player", "WebKitPluginError", WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, kNone},
        FailureCase{"download", "WebKitDownloadError", WEBKIT_DOWNLOAD_ERROR_NETWORK, kNone},
        FailureCase{"unknown_protocol", "WebKitNetworkError", WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, kNone},
        FailureCase{"io_cancelled", "g-io-error-quark", G_IO_ERROR_CANCELLED, kNone},
        // No network at all.
        FailureCase{"name_not_resolved", "g-resolver-error-quark", G_RESOLVER_ERROR_NOT_FOUND, Trouble::NoConnection},
        FailureCase{"resolver_failed", "g-resolver-error-quark", G_RESOLVER_ERROR_TEMPORARY_FAILURE,
                    Trouble::NoConnection},
        FailureCase{"network_unreachable", "g-io-error-quark", G_IO_ERROR_NETWORK_UNREACHABLE, Trouble::NoConnection},
        FailureCase{"host_unreachable", "g-io-error-quark", G_IO_ERROR_HOST_UNREACHABLE, Trouble::NoConnection},
        // The site does not answer.
        FailureCase{"connection_refused", "g-io-error-quark", G_IO_ERROR_CONNECTION_REFUSED, Trouble::NotAnswering},
        FailureCase{"timed_out", "g-io-error-quark", G_IO_ERROR_TIMED_OUT, Trouble::NotAnswering},
        FailureCase{"connection_closed", "g-io-error-quark", G_IO_ERROR_CONNECTION_CLOSED, Trouble::NotAnswering},
        FailureCase{"transport", "WebKitNetworkError", WEBKIT_NETWORK_ERROR_TRANSPORT, Trouble::NotAnswering},
        FailureCase{"generic_network", "WebKitNetworkError", WEBKIT_NETWORK_ERROR_FAILED, Trouble::NotAnswering},
        FailureCase{"http_library", "soup-session-error-quark", 0, Trouble::NotAnswering},
        // The certificate, whatever is wrong with it.
        FailureCase{"bad_certificate", "g-tls-error-quark", G_TLS_ERROR_BAD_CERTIFICATE, Trouble::Certificate},
        FailureCase{"tls_handshake", "g-tls-error-quark", G_TLS_ERROR_HANDSHAKE, Trouble::Certificate}),
    [](const auto& info) { return std::string(info.param.name); });

// The phrase in `says` may stand anywhere in the message, so the words around it can change
// without touching the table; the button's text has to match whole.
struct WordingCase {
  const char* name;
  Trouble trouble;
  const char* says;  // a phrase of the message
  const char* button;
  ButtonAction action;
};

class Wordings : public testing::TestWithParam<WordingCase> {};

TEST_P(Wordings, SaySpanishWordsAndOfferOnlyARetryOrTheSite) {
  const Wording w = wording_of(GetParam().trouble);
  EXPECT_NE(std::string(w.message).find(GetParam().says), std::string::npos) << w.message;
  EXPECT_EQ(w.button, GetParam().button);
  EXPECT_EQ(w.action, GetParam().action);
}

// Only the crash leads back to the site with ButtonAction::Site; the three load failures repeat
// the load with ButtonAction::Retry.
INSTANTIATE_TEST_SUITE_P(
    Troubles, Wordings,
    testing::Values(
        WordingCase{"no_connection", Trouble::NoConnection, "Sin conexión", "Reintentar", ButtonAction::Retry},
        WordingCase{"not_answering", Trouble::NotAnswering, "no responde", "Reintentar", ButtonAction::Retry},
        // A retry checks the certificate again: no way past it.
        WordingCase{"certificate", Trouble::Certificate, "certificado", "Reintentar", ButtonAction::Retry},
        WordingCase{"crashed", Trouble::Crashed, "Quinar se ha detenido inesperadamente.", "Recargar",
                    ButtonAction::Site}),
    [](const auto& info) { return std::string(info.param.name); });

// An asset missing from the table gives an empty string, which the first page test reports by name
// before it looks into the page.
std::string stored_view() {
  const auto bytes = content::lookup(content::embedded_assets(), kErrorViewPath);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Listed by hand: a new Trouble is tried against the page only once it is added here.
constexpr Trouble kAllTroubles[] = {Trouble::NoConnection, Trouble::NotAnswering, Trouble::Certificate,
                                    Trouble::Crashed};

TEST(ErrorViewPage, IsStoredAsTheCrashViewInTheStartPagesLook) {
  const std::string page = stored_view();
  ASSERT_FALSE(page.empty()) << "the error view is not in the asset table";
  const auto start = content::lookup(content::embedded_assets(), "/index.html");
  ASSERT_TRUE(start);
  const std::string start_page(start->begin(), start->end());
  // Cuts from "<style>" up to, but not including, "</style>". A page without the opening tag makes
  // substr() throw std::out_of_range, which fails the test. The two blocks are compared character
  // by character, so a change of style in one page has to be made in the other.
  const auto style = [](const std::string& html) {
    return html.substr(html.find("<style>"), html.find("</style>") - html.find("<style>"));
  };
  EXPECT_EQ(style(page), style(start_page)) << "the same look as the start page";
  EXPECT_NE(page.find("<title>Quinar</title>"), std::string::npos);
  // As stored, the page is what the program's scheme serves after two crashes.
  EXPECT_EQ(fill_error_view(page, wording_of(Trouble::Crashed)), page);
}

TEST(ErrorViewPage, IsServedByTheProgramsScheme) {
  // The body must be the stored bytes unchanged, so the page has to be complete without any
  // filling when it is served this way.
  const auto r = content::answer(content::embedded_assets(), "quinar", "quinar://localhost/error.html", "x");
  EXPECT_EQ(std::string(r.body.begin(), r.body.end()), stored_view());
}

TEST(ErrorViewPage, TakesEachWording) {
  const std::string page = stored_view();
  for (Trouble trouble : kAllTroubles) {
    const Wording w = wording_of(trouble);
    // Every round fills the untouched stored page, not the last round's result, so each wording
    // must find its places in the original markup.
    const auto filled = fill_error_view(page, w);
    ASSERT_TRUE(filled);
    // The message is the view's heading: a screen reader finds it first.
    std::string heading = R"(<p role="heading" aria-level="1" id="msg">)";
    // Matches the element's attributes and their order exactly; editing this tag in the stored
    // page means changing this string too.
    heading.append(w.message).append("</p>");
    EXPECT_NE(filled->find(heading), std::string::npos) << *filled;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string in Release builds.
    std::string button = ">";
    // Starting at the ">" that ends the opening tag pins the button's whole content while leaving
    // its attributes free.
    button.append(w.button).append("</button>");
    EXPECT_NE(filled->find(button), std::string::npos) << *filled;
    std::string body = "<body data-accion=\"";
    // The action reaches the page as the value of data-accion on the body: "reintentar" for a
    // retry, "sitio" otherwise.
    body.append(w.action == ButtonAction::Retry ? "reintentar" : "sitio").append("\">");
    EXPECT_NE(filled->find(body), std::string::npos);
  }
}

TEST(ErrorViewPage, EscapesTheWordingAndRefusesAPageWithoutItsPlaces) {
  const std::string page = stored_view();
  // Both texts are escaped, and each character once: "<b>" has to become "&lt;b&gt;" and not
  // "&amp;lt;b&amp;gt;", which would show the entities to the user.
  const auto filled = fill_error_view(page, {"a <b> & \"c\"", "<x>", ButtonAction::Retry});
  ASSERT_TRUE(filled);
  EXPECT_NE(filled->find("a &lt;b&gt; &amp; &quot;c&quot;</p>"), std::string::npos);
  EXPECT_NE(filled->find("&lt;x&gt;</button>"), std::string::npos);
  EXPECT_FALSE(fill_error_view("<!doctype html><p>x</p>", wording_of(Trouble::Crashed)));
  // This page has the body's attribute and an element with the id "msg", but no button, and is
  // still refused. The result is empty, not a half-filled page.
  EXPECT_FALSE(fill_error_view("<body data-accion=\"sitio\"><p id=\"msg\">x</p>", wording_of(Trouble::Crashed)));
}

// A retry needs all three together: the network was away, is there now, and the view shows. The
// first row is the only one that meets them; each of the others breaks at least one.
struct NetworkCase {
  const char* name;
  bool was_available;
  bool available;
  bool view_shows;
  bool retries;
};

class NetworkChange : public testing::TestWithParam<NetworkCase> {};

TEST_P(NetworkChange, RetriesOnceWhenTheNetworkComesBackUnderTheView) {
  const auto& c = GetParam();
  EXPECT_EQ(retry_when_network_changes(c.was_available, c.available, c.view_shows), c.retries);
}

INSTANTIATE_TEST_SUITE_P(Changes, NetworkChange,
                         testing::Values(NetworkCase{"came_back", false, true, true, true},
                                         NetworkCase{"came_back_without_the_view", false, true, false, false},
                                         // Other changes of an available network do not retry again.
                                         NetworkCase{"still_available", true, true, true, false},
                                         NetworkCase{"went_away", true, false, true, false},
                                         NetworkCase{"still_away", false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed load of the top frame, as the engine reports it after the site
// answered the address `started` with a redirect (or did not).
constexpr char kSite[] = "https://sitio.example/app/";
// Inside the site but different from kSite, so that a row can tell whether the view stands in for
// the address that started, the one that failed or the site's own.
constexpr char kOtherPage[] = "https://sitio.example/app/otra";
using Step = AfterFailedLoad::Step;

// `started` is the address the load set out for and `failed` the one where it ended; they differ
// after a redirect. `page_on_show` says whether there is still a page worth keeping.
struct AfterFailureCase {
  const char* name;
  LoadError error;
  const char* failed;
  const char* started;
  bool page_on_show;
  Step step;
  const char* stands_in_for;  // the error view's address, when it shows
};

class AfterFailure : public testing::TestWithParam<AfterFailureCase> {};

TEST_P(AfterFailure, LeavesAPageToReloadOrTheErrorView) {
  const auto& c = GetParam();
  const auto after = after_failed_load(c.error, c.failed, c.started, c.page_on_show, kSite);
  EXPECT_EQ(after.step, c.step);
  // The address matters only when the view shows, so the other rows leave theirs empty and it goes
  // unchecked.
  if (c.step == Step::kShowErrorView) {
    EXPECT_EQ(after.address, c.stands_in_for);
  }
}

constexpr LoadError kPolicyRefused{"WebKitPolicyError", WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE};
constexpr LoadError kEngineBlocked{"WebKitPolicyError", WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT};
constexpr LoadError kCancelled{"WebKitNetworkError", WEBKIT_NETWORK_ERROR_CANCELLED};
constexpr LoadError kNoDomain{"", 0};  // "Redirection to URL with a scheme that is not HTTP(S)"
constexpr LoadError kRefused{"g-io-error-quark", G_IO_ERROR_CONNECTION_REFUSED};

INSTANTIATE_TEST_SUITE_P(
    Redirects, AfterFailure,
    testing::Values(
        // A site page's address redirected elsewhere: the page stays.
        AfterFailureCase{"to_data_before_commit", kEngineBlocked, "data:text/html,x", kOtherPage, true, Step::kKeepPage,
                         ""},
        AfterFailureCase{"to_another_host", kPolicyRefused, "https://otro.example/", kOtherPage, true, Step::kKeepPage,
                         ""},
        AfterFailureCase{"to_the_programs_scheme", kCancelled, "quinar://localhost/index.html", kOtherPage, true,
                         Step::kKeepPage, ""},
        AfterFailureCase{"to_javascript", kNoDomain, "javascript:alert(1)", kOtherPage, true, Step::kKeepPage, ""},
        // Nothing to keep (the window's first load, or the engine's own
        // error document already replaced the page): the error view, in
        // place of the address that redirected.
        AfterFailureCase{"first_load_to_data", kEngineBlocked, "data:text/html,x", kSite, false, Step::kShowErrorView,
                         kSite},
        AfterFailureCase{"first_load_to_another_host", kPolicyRefused, "https://otro.example/", kSite, false,
                         Step::kShowErrorView, kSite},
        AfterFailureCase{"first_load_to_file", kCancelled, "file:///etc/passwd", kSite, false, Step::kShowErrorView,
                         kSite},
        AfterFailureCase{"first_load_to_javascript", kNoDomain, "javascript:alert(1)", kSite, false,
                         Step::kShowErrorView, kSite},
        AfterFailureCase{"page_replaced_by_the_engines_error_document", kEngineBlocked, "about:blank", kOtherPage,
                         false, Step::kShowErrorView, kOtherPage},
        AfterFailureCase{"nothing_known_started", kEngineBlocked, "data:,x", "", false, Step::kShowErrorView, kSite},
        // Not redirects: as before.
        AfterFailureCase{"replaced_by_another_navigation", kCancelled, kOtherPage, kOtherPage, false,
                         Step::kEngineDefault, ""},
        AfterFailureCase{"redirect_then_replaced", kCancelled, kOtherPage, kSite, true, Step::kEngineDefault, ""},
        AfterFailureCase{"site_down", kRefused, kSite, kSite, false, Step::kShowErrorView, kSite},
        AfterFailureCase{"redirect_within_the_site_down", kRefused, kOtherPage, kSite, true, Step::kShowErrorView,
                         kOtherPage}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::web::recovery
