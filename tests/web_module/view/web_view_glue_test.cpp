// The web module's glue on a real web view: the local scheme registered on a
// context, the navigation policy installed on a view, and the web-view
// defaults with the back and forward buttons, and the window's title
// following the page's. No network: every page is on
// the local scheme, about:blank or a data: address.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "content/local_scheme.h"
#include "content/scheme_handler.h"
#include "navigation/navigation.h"
#include "support/web_view_fixture.h"
#include "url/url.h"
#include "web_module/view/page_script.h"
#include "web_module/view/page_title.h"
#include "web_module/view/web_view_defaults.h"
#include "web_module/view/web_view_policy.h"

namespace quinar::web::view {
namespace {

using testing::WebViewFixture;

constexpr char kScheme[] = "quinar";
constexpr char kStartPage[] = "quinar://localhost/index.html";

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// --- The local scheme -------------------------------------------------------

class LocalSchemeOnAContext : public WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    if (IsSkipped()) return;
    content::register_local_scheme(context(), kScheme, content::origin_of(kStartPage));
  }

  // The main resource's answer, as the web view received it.
  WebKitURIResponse* main_response() {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view());
    return resource ? webkit_web_resource_get_response(resource) : nullptr;
  }
};

TEST_F(LocalSchemeOnAContext, ServesTheStartPageAsAnHtmlDocument) {
  ASSERT_TRUE(load_and_wait(kStartPage));
  EXPECT_EQ(uri(), kStartPage);
  EXPECT_TRUE(wait_until_title_is("Quinar"));

  WebKitURIResponse* response = main_response();
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(webkit_uri_response_get_status_code(response), 200u);
  EXPECT_STREQ(webkit_uri_response_get_mime_type(response), "text/html");

  // The document is parsed and scripted, not shown as text.
  std::string value;
  ASSERT_TRUE(run_javascript_and_wait_until_finished(
      "document.getElementById('again').textContent.trim() + ' ' + document.contentType", &value));
  EXPECT_EQ(value, "Reintentar text/html");
}

struct PathCase {
  const char* name;
  const char* uri;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.uri; }
};

class LocalSchemePaths : public LocalSchemeOnAContext, public ::testing::WithParamInterface<PathCase> {};

// Every path the table lacks falls back to the start page, with a success
// status: the page's own script then decides where to go.
TEST_P(LocalSchemePaths, FallBackToTheStartPage) {
  ASSERT_TRUE(load_and_wait(GetParam().uri));
  EXPECT_EQ(uri(), GetParam().uri);
  EXPECT_TRUE(wait_until_title_is("Quinar"));
  WebKitURIResponse* response = main_response();
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(webkit_uri_response_get_status_code(response), 200u);
  EXPECT_STREQ(webkit_uri_response_get_mime_type(response), "text/html");
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalSchemePaths,
                         ::testing::Values(PathCase{"Root", "quinar://localhost/"},
                                           PathCase{"WithoutExtension", "quinar://localhost/index"},
                                           PathCase{"MissingFile", "quinar://localhost/no/existe.js"},
                                           PathCase{"QueryAndFragment", "quinar://localhost/index.html?a=1#b"},
                                           PathCase{"EscapedMissingPath", "quinar://localhost/no%20existe"}),
                         case_name<PathCase>);

// --- The navigation policy --------------------------------------------------

class NavigationPolicyOnAView : public LocalSchemeOnAContext {
 protected:
  void SetUp() override {
    LocalSchemeOnAContext::SetUp();
    if (IsSkipped()) return;
    auto site = url::parse("https://quinar.tesbra.com/app/");
    ASSERT_TRUE(site);
    // The view owns the policy and goes before the fixture's members.
    install_navigation_policy(
        view(), std::make_unique<NavigationPolicy>(std::move(*site), kScheme, [this](const url::Url& target) {
          handed_out_.push_back(target.href());
        }));
  }

  std::vector<std::string> handed_out_;
};

struct NavigationCase {
  const char* name;
  const char* uri;
  bool stays;  // the view loads it; otherwise it is handed out
  friend void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.uri; }
};

class NavigationPolicyDecides : public NavigationPolicyOnAView, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationPolicyDecides, KeepsTheAllowedAndHandsOutTheRest) {
  ASSERT_TRUE(load_and_wait(kStartPage));
  ASSERT_TRUE(handed_out_.empty()) << handed_out_.front();

  const std::string target = GetParam().uri;
  webkit_web_view_load_uri(view(), target.c_str());
  if (GetParam().stays) {
    ASSERT_TRUE(wait_until_load_finished()) << target;
    EXPECT_EQ(uri(), target);
    EXPECT_TRUE(handed_out_.empty()) << handed_out_.front();
    return;
  }
  ASSERT_TRUE(wait_for([&] { return !handed_out_.empty(); })) << target << " was never handed out";
  EXPECT_EQ(handed_out_, std::vector<std::string>{target});
  // The page is still the start page, as the page itself sees it.
  std::string location;
  ASSERT_TRUE(run_javascript_and_wait_until_finished("location.href", &location));
  EXPECT_EQ(location, kStartPage);
  EXPECT_EQ(uri(), kStartPage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationPolicyDecides,
    ::testing::Values(NavigationCase{"LocalPage", "quinar://localhost/otra.html", true},
                      NavigationCase{"AboutBlank", "about:blank", true},
                      NavigationCase{"DataAddress", "data:text/html,<title>fuera</title>", false},
                      NavigationCase{"OtherSite", "https://otro.example/app/", false},
                      NavigationCase{"SiteOutsideItsDirectory", "https://quinar.tesbra.com/blog/", false},
                      NavigationCase{"SiteDownloads", "https://quinar.tesbra.com/app/descargas/velas.csv", false}),
    case_name<NavigationCase>);

TEST_F(NavigationPolicyOnAView, PageNavigationsAreDecidedToo) {
  ASSERT_TRUE(load_and_wait(kStartPage));
  ASSERT_TRUE(run_javascript_and_wait_until_finished("location.href = 'https://otro.example/enlace'"));
  ASSERT_TRUE(wait_for([&] { return !handed_out_.empty(); })) << "the page's navigation was never handed out";
  EXPECT_EQ(handed_out_, std::vector<std::string>{"https://otro.example/enlace"});
  std::string location;
  ASSERT_TRUE(run_javascript_and_wait_until_finished("location.href", &location));
  EXPECT_EQ(location, kStartPage);
}

TEST_F(NavigationPolicyOnAView, NewWindowsAreHandedOutAndNeverMade) {
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view()), TRUE);
  ASSERT_TRUE(load_and_wait(kStartPage));
  std::string opened;
  ASSERT_TRUE(
      run_javascript_and_wait_until_finished("String(window.open('https://quinar.tesbra.com/app/nueva'))", &opened));
  EXPECT_EQ(opened, "null");  // no view was made for it
  EXPECT_EQ(handed_out_, std::vector<std::string>{"https://quinar.tesbra.com/app/nueva"});
  EXPECT_EQ(uri(), kStartPage);
}

// --- The web-view defaults ----------------------------------------------------

struct SettingCase {
  const char* name;
  const char* property;
  bool value;
  friend void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.property; }
};

class WebViewDefaultSettings : public WebViewFixture, public ::testing::WithParamInterface<SettingCase> {};

// Each setting starts at the opposite value, so a default that WebKit
// happens to share cannot pass for one the shell sets.
TEST_P(WebViewDefaultSettings, AreSetOnTheView) {
  WebKitSettings* settings = webkit_web_view_get_settings(view());
  g_object_set(settings, GetParam().property, gboolean(!GetParam().value), nullptr);
  apply_web_view_defaults(view());
  gboolean value = !GetParam().value;
  g_object_get(settings, GetParam().property, &value, nullptr);
  EXPECT_EQ(bool(value), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebViewDefaultSettings,
    ::testing::Values(SettingCase{"WebGl", "enable-webgl", true}, SettingCase{"WebAudio", "enable-webaudio", true},
                      SettingCase{"PageCache", "enable-page-cache", true},
                      SettingCase{"JavaScript", "enable-javascript", true},
                      SettingCase{"NoClipboardForScripts", "javascript-can-access-clipboard", false},
                      SettingCase{"NoSwipeGestures", "enable-back-forward-navigation-gestures", false},
                      SettingCase{"NoDeveloperExtras", "enable-developer-extras", false}),
    case_name<SettingCase>);

class WebViewDefaults : public WebViewFixture {
 protected:
  // A page that puts each mouse event it sees in its title.
  static constexpr char kRecordingPage[] =
      "data:text/html,<title>B</title><body style='height:2000px'><script>"
      "for (const type of ['mousedown', 'mouseup']) addEventListener(type, (e) => {"
      " document.title = [e.type, e.button, e.clientX, e.clientY, e.detail, e.ctrlKey].join(' ');"
      " if (document.body.dataset.cancel) e.preventDefault(); }, true);"
      "</script>";
  static constexpr char kFirstPage[] = "data:text/html,<title>A</title>";

  ::testing::AssertionResult load_recording_page() {
    if (auto loaded = load_and_wait(kRecordingPage); !loaded) return loaded;
    return wait_until_title_is("B");
  }

  // What GDK hands the view for a mouse button; true when the view took it.
  // Only the shell's handler may see this event: it has no device.
  bool send_button(GdkEventType type, unsigned button, double x, double y, unsigned state = 0) {
    GdkEventButton event{};
    event.type = type;
    event.window = gtk_widget_get_window(GTK_WIDGET(view()));
    event.send_event = TRUE;
    event.button = button;
    event.x = x;
    event.y = y;
    event.state = state;
    gboolean handled = FALSE;
    g_signal_emit_by_name(view(), type == GDK_BUTTON_RELEASE ? "button-release-event" : "button-press-event", &event,
                          &handled);
    return handled;
  }
};

// Scripts the API runs count as user gestures, so the page itself tries.
TEST_F(WebViewDefaults, ScriptsCannotCopyToTheClipboard) {
  // Something selected: WebKit 2.50 on Debian 13 fails a copy of nothing even with access granted.
  const std::string page =
      "data:text/html,<p id=p>x</p><script>getSelection().selectAllChildren(p);"
      " document.title = String(document.execCommand('copy'))</script>";
  // With access granted the page's copy succeeds: the check below can fail.
  webkit_settings_set_javascript_can_access_clipboard(webkit_web_view_get_settings(view()), TRUE);
  ASSERT_TRUE(load_and_wait(page));
  ASSERT_TRUE(wait_until_title_is("true"));

  apply_web_view_defaults(view());
  ASSERT_TRUE(load_and_wait("about:blank"));
  ASSERT_TRUE(load_and_wait(page));
  EXPECT_TRUE(wait_until_title_is("false"));
}

TEST_F(WebViewDefaults, BackButtonPressIsAMousedownInCssPixels) {
  apply_web_view_defaults(view());
  webkit_web_view_set_zoom_level(view(), 2);
  ASSERT_TRUE(load_recording_page());
  EXPECT_TRUE(send_button(GDK_BUTTON_PRESS, 8, 40, 60, GDK_CONTROL_MASK)) << "WebKit saw button 8";
  EXPECT_TRUE(wait_until_title_is("mousedown 3 20 30 1 true"));
}

TEST_F(WebViewDefaults, BackButtonReleaseStepsBack) {
  apply_web_view_defaults(view());
  ASSERT_TRUE(load_and_wait(kFirstPage));
  ASSERT_TRUE(load_recording_page());
  send_button(GDK_BUTTON_PRESS, 8, 10, 10);
  EXPECT_TRUE(send_button(GDK_BUTTON_RELEASE, 8, 10, 10));
  ASSERT_TRUE(wait_until_load_finished()) << "no step back";
  EXPECT_EQ(uri(), kFirstPage);
}

TEST_F(WebViewDefaults, ForwardButtonReleaseStepsForward) {
  apply_web_view_defaults(view());
  ASSERT_TRUE(load_and_wait(kFirstPage));
  ASSERT_TRUE(load_recording_page());
  webkit_web_view_go_back(view());
  ASSERT_TRUE(wait_until_load_finished());
  ASSERT_EQ(uri(), kFirstPage);
  send_button(GDK_BUTTON_PRESS, 9, 10, 10);
  EXPECT_TRUE(send_button(GDK_BUTTON_RELEASE, 9, 10, 10));
  ASSERT_TRUE(wait_until_load_finished()) << "no step forward";
  EXPECT_EQ(uri(), kRecordingPage);
}

// The page cancels the release: no step, and the release carries the click
// count of the double click that preceded it.
TEST_F(WebViewDefaults, CancelledReleaseAfterADoubleClickStaysWithItsCount) {
  apply_web_view_defaults(view());
  ASSERT_TRUE(load_and_wait(kFirstPage));
  ASSERT_TRUE(load_recording_page());
  ASSERT_TRUE(run_javascript_and_wait_until_finished("document.body.dataset.cancel = '1'"));
  send_button(GDK_BUTTON_PRESS, 8, 10, 10);
  send_button(GDK_2BUTTON_PRESS, 8, 10, 10);
  ASSERT_TRUE(wait_until_title_changed());  // the first press only
  send_button(GDK_BUTTON_RELEASE, 8, 10, 10);
  EXPECT_TRUE(wait_until_title_is("mouseup 3 10 10 2 false"));
  std::string location;
  ASSERT_TRUE(run_javascript_and_wait_until_finished("location.href", &location));
  EXPECT_EQ(location, kRecordingPage);
}

// --- The window's title --------------------------------------------------------

class WindowTitleFollowsThePage : public WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    if (IsSkipped()) return;
    const std::string text = page_script("https://quinar.tesbra.com/app/");
    auto script = glib::adopt(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view()), script.get());
    window_ = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view())));
    follow_page_title(window_, view());
  }

  std::string window_title() {
    const char* text = gtk_window_get_title(window_);
    return text ? text : "";
  }

  ::testing::AssertionResult wait_until_window_title_is(const std::string& expected) {
    if (wait_for([&] { return window_title() == expected; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window's title is still \"" << window_title() << "\", not \""
                                         << expected << "\" (the page's reads \"" << title() << "\")";
  }

  GtkWindow* window_ = nullptr;
};

struct TitleStep {
  const char* script;  // the page's title, as a JavaScript string literal
  const char* shown;
};

// One page's titles in turn: a NUL ends nothing, and a title without one
// after it is shown as it is.
TEST_F(WindowTitleFollowsThePage, ShowsTitlesWithANulWhole) {
  ASSERT_TRUE(load_and_wait("data:text/html,<title>Sitio</title>"));
  ASSERT_TRUE(wait_until_window_title_is("Sitio"));
  const TitleStep steps[] = {
      {R"("Precio\u0000 BTC")", "Precio BTC"},
      {R"("Precio")", "Precio"},
      {R"("\u0000\u0000ETH \u0007\u0000 61 234,5")", "ETH  61 234,5"},
      {R"("BTC · 61 234,5")", "BTC · 61 234,5"},
      {R"("BTC\u0000")", "BTC"},
      {R"("")", "Quinar"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(run_javascript_and_wait_until_finished(std::string("document.title = ") + step.script));
    EXPECT_TRUE(wait_until_window_title_is(step.shown)) << "after document.title = " << step.script;
  }
}

// What one document told is no title of the next, which begins as its cut.
TEST_F(WindowTitleFollowsThePage, ForgetsTheLastDocumentsTitle) {
  ASSERT_TRUE(load_and_wait("data:text/html,<title>A</title>"));
  ASSERT_TRUE(run_javascript_and_wait_until_finished(R"(document.title = "Precio\u0000 BTC")"));
  ASSERT_TRUE(wait_until_window_title_is("Precio BTC"));
  ASSERT_TRUE(load_and_wait("data:text/html,<title>Precio</title>"));
  EXPECT_TRUE(wait_until_window_title_is("Precio"));
}

}  // namespace
}  // namespace quinar::web::view
