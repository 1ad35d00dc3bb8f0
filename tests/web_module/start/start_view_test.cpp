// The start page in a view of its own, in front of the window's view, on a
// real web view: the window's view waits until the start page leaves (or its
// web process ends), then the start page's view goes and the keyboard focus
// with it. The start page here has no page script, so it stays on
// "Abriendo Quinar…" until the test moves it; nothing goes to the network.
#include "web_module/start/start_view.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <string>

#include "content/local_scheme.h"
#include "content/scheme_handler.h"
#include "shell/glib_ptr.h"
#include "support/web_view_fixture.h"

namespace quinar::web::start {
namespace {

using namespace std::chrono_literals;

constexpr char kScheme[] = "quinar";
constexpr char kStartPage[] = "quinar://localhost/index.html";
constexpr char kSite[] = "data:text/html,<title>sitio</title>";

class StartPageInFront : public testing::WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    if (IsSkipped()) return;
    content::register_local_scheme(context(), kScheme, content::origin_of(kStartPage));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    site_view_ = glib::Ref<WebKitWebView>::ref(WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context())));
    // Before the start page's hold, as the navigation policy is after it.
    g_signal_connect(site_view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), &asked_);
    g_signal_connect(site_view_.get(), "load-changed", G_CALLBACK(on_load_changed), &committed_);
    const StartInFront front = put_start_page_in_front(site_view_.get(), kScheme);
    start_view_ = glib::Ref<WebKitWebView>::ref(front.start_view);
    gtk_container_add(GTK_CONTAINER(window_), front.area);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(start_view_.get()));

    webkit_web_view_load_uri(start_view_.get(), kStartPage);
    webkit_web_view_load_uri(site_view_.get(), kSite);
    ASSERT_TRUE(wait_for([&] { return title_of(start_view_.get()) == "Quinar"; })) << "the start page did not show";
    ASSERT_TRUE(wait_for([&] { return asked_; })) << "the site's view was never asked about its navigation";
  }

  void TearDown() override {
    if (window_) gtk_widget_destroy(window_);
    // Nothing the glue installed may keep the site's view; the start page's
    // view goes with it at the latest.
    for (auto* held : {&site_view_, &start_view_}) {
      if (!*held) continue;
      GObject* view = G_OBJECT(held->get());
      EXPECT_TRUE(wait_for([&] { return view->ref_count == 1; }))
          << "a view still has " << view->ref_count - 1 << " other reference(s) after its window went";
      held->reset();
    }
    WebViewFixture::TearDown();
  }

  // Runs a script in the view's page and waits for its end.
  ::testing::AssertionResult run_in(WebKitWebView* view, const char* script) {
    // Shared with the callback, which may still come after a timeout.
    auto done = std::make_shared<bool>(false);
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
        +[](GObject*, GAsyncResult*, gpointer data) {
          const std::unique_ptr<std::shared_ptr<bool>> owner(static_cast<std::shared_ptr<bool>*>(data));
          **owner = true;
        },
        new std::shared_ptr<bool>(done));
    if (wait_for([&] { return *done; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no end of the script within the limit: " << script;
  }

  bool start_page_gone() const { return gtk_widget_get_parent(GTK_WIDGET(start_view_.get())) == nullptr; }

  static std::string title_of(WebKitWebView* view) {
    const char* title = webkit_web_view_get_title(view);
    return title ? title : "";
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType type,
                                   gpointer asked) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) *static_cast<bool*>(asked) = true;
    return FALSE;
  }
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer committed) {
    if (event == WEBKIT_LOAD_COMMITTED) *static_cast<bool*>(committed) = true;
  }

  GtkWidget* window_ = nullptr;
  glib::Ref<WebKitWebView> site_view_;
  glib::Ref<WebKitWebView> start_view_;
  bool asked_ = false;
  bool committed_ = false;
};

TEST_F(StartPageInFront, TheSiteWaitsUntilTheStartPageLeavesForIt) {
  // Asked and held: without the hold the data: page commits at once.
  EXPECT_FALSE(wait_for([&] { return committed_; }, 1500ms)) << "the site loaded before the start page left";
  EXPECT_FALSE(start_page_gone());

  // The start page leaves for the site; its own view never goes there.
  ASSERT_TRUE(run_in(start_view_.get(), "location.replace('https://quinar.invalid/app/')"));
  ASSERT_TRUE(wait_for([&] { return committed_; })) << "the site did not load once the start page left";
  EXPECT_TRUE(wait_for([&] { return start_page_gone(); })) << "the start page stayed in front of the site";
  EXPECT_STREQ(webkit_web_view_get_uri(start_view_.get()), kStartPage);
  EXPECT_TRUE(gtk_widget_is_focus(GTK_WIDGET(site_view_.get()))) << "the keyboard focus did not follow to the site";
  EXPECT_TRUE(wait_for([&] { return title_of(site_view_.get()) == "sitio"; }));
}

TEST_F(StartPageInFront, TheStartPagesReloadStaysInItsView) {
  ASSERT_TRUE(run_in(start_view_.get(), "location.reload()"));
  ASSERT_TRUE(wait_for([&] { return webkit_web_view_is_loading(start_view_.get()); }));
  ASSERT_TRUE(wait_for([&] { return !webkit_web_view_is_loading(start_view_.get()); }));
  EXPECT_FALSE(committed_) << "the start page's own reload let the site go";
  EXPECT_FALSE(start_page_gone());
}

TEST_F(StartPageInFront, TheSiteLoadsUncheckedWhenTheStartPagesProcessEnds) {
  webkit_web_view_terminate_web_process(start_view_.get());
  ASSERT_TRUE(wait_for([&] { return committed_; })) << "nothing would ever check the site: it must load";
  EXPECT_TRUE(wait_for([&] { return start_page_gone(); }));
}

TEST_F(StartPageInFront, ClosingWhileTheSiteWaitsLoadsNothing) {
  gtk_widget_destroy(window_);
  window_ = nullptr;
  EXPECT_FALSE(wait_for([&] { return committed_; }, 500ms)) << "the waiting navigation went ahead on closing";
}

}  // namespace
}  // namespace quinar::web::start
