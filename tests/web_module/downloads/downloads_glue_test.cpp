// Downloads on a real web view, with the page script and the navigation
// policy in place: what a page exports is saved in the folder and the bar
// says so; links to files the page made are saved only as downloads; the
// engine's own downloads (the context menu's) go the same way.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/local_scheme.h"
#include "content/scheme_handler.h"
#include "navigation/navigation.h"
#include "shell/glib_ptr.h"
#include "support/temp_dir.h"
#include "support/web_view_fixture.h"
#include "url/url.h"
#include "web_module/downloads/downloads.h"
#include "web_module/view/page_script.h"
#include "web_module/view/web_view_policy.h"

namespace quinar::web::downloads {
namespace {

namespace fs = std::filesystem;

constexpr char kSite[] = "https://quinar.tesbra.com/app/";
constexpr char kScheme[] = "quinar";
constexpr char kPage[] = "quinar://localhost/prueba.html";

// As chart libraries export: a link made for the purpose, clicked by script.
constexpr char kSaveFunction[] =
    "function save(href, name) {"
    "  const a = document.createElement('a'); a.href = href;"
    "  if (name !== null) a.download = name;"
    "  document.body.append(a); a.click(); a.remove(); }";

class DownloadsOnAView : public testing::WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    if (IsSkipped()) return;
    content::register_local_scheme(context(), kScheme, content::origin_of(kPage));
    const std::string script_text = view::page_script(kSite);
    auto script = glib::adopt(webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view()), script.get());
    auto site = url::parse(kSite);
    ASSERT_TRUE(site);
    view::install_navigation_policy(
        view(), std::make_unique<NavigationPolicy>(std::move(*site), kScheme, [this](const url::Url& target) {
          handed_out_.push_back(target.href());
        }));
    // Held here as the window would hold it.
    bar_ = glib::adopt(GTK_WIDGET(g_object_ref_sink(install_downloads(context(), [this] { return folder_; }))));
    webkit_web_view_load_html(view(), "<title>Prueba</title><body></body>", kPage);
    ASSERT_TRUE(wait_until_load_finished());
    ASSERT_TRUE(run_javascript_and_wait_until_finished(kSaveFunction));
  }

  void TearDown() override {
    // The bar goes first, as it would with the window: nothing of it stays.
    if (bar_) gtk_widget_destroy(bar_.get());
    bar_.reset();
    WebViewFixture::TearDown();
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    if (!fs::exists(folder_)) return out;
    for (const auto& entry : fs::directory_iterator(folder_)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(fs::path(folder_) / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The bar's message while it shows; empty while it is hidden.
  std::string bar_text() const {
    if (!gtk_widget_get_visible(bar_.get())) return {};
    GtkWidget* area = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_.get()));
    glib::Unique<GList> children(gtk_container_get_children(GTK_CONTAINER(area)));
    return children ? gtk_label_get_text(GTK_LABEL(children->data)) : "";
  }

  ::testing::AssertionResult wait_for_bar(const std::string& text) {
    if (wait_for([&] { return bar_text() == text; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the bar says \"" << bar_text() << "\", not \"" << text << "\"";
  }

  testing::TempDir dir_;
  std::string folder_ = (dir_.path() / "Descargas").string();
  glib::Ref<GtkWidget> bar_;
  std::vector<std::string> handed_out_;
};

TEST_F(DownloadsOnAView, APageExportIsSavedAndThePageStays) {
  ASSERT_TRUE(run_javascript_and_wait_until_finished(
      "const url = URL.createObjectURL(new Blob(['fecha;cierre\\n'], { type: 'text/csv' }));"
      "save(url, 'velas.csv'); URL.revokeObjectURL(url);"));
  ASSERT_TRUE(wait_for_bar("Se ha guardado «velas.csv» en " + folder_ + "."));
  EXPECT_EQ(names(), std::vector<std::string>{"velas.csv"});
  EXPECT_EQ(read("velas.csv"), "fecha;cierre\n");

  ASSERT_TRUE(run_javascript_and_wait_until_finished("save('data:image/png;base64,iVBORw0KGgo=', 'grafico.png')"));
  ASSERT_TRUE(wait_for_bar("Se han guardado 2 archivos en " + folder_ + "; el último, «grafico.png»."));
  EXPECT_EQ(read("grafico.png"), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(uri(), kPage);
  EXPECT_TRUE(handed_out_.empty()) << handed_out_.front();
}

// The engine would take the name only up to the NUL ("a"); the page's
// element keeps the name it was given.
TEST_F(DownloadsOnAView, ANameWithANulIsSavedWhole) {
  ASSERT_TRUE(
      run_javascript_and_wait_until_finished("const url = URL.createObjectURL(new Blob(['x'], { type: 'text/plain' }));"
                                             "save(url, 'a\\u0000b.txt'); URL.revokeObjectURL(url);"));
  ASSERT_TRUE(wait_for_bar("Se ha guardado «ab.txt» en " + folder_ + "."));
  EXPECT_EQ(names(), std::vector<std::string>{"ab.txt"});
  ASSERT_TRUE(run_javascript_and_wait_until_finished(
      "var link = document.createElement('a'); link.href = 'data:text/plain,y'; link.download = 'c\\u0000d.txt';"
      "document.body.append(link); link.click();"));
  ASSERT_TRUE(wait_for_bar("Se han guardado 2 archivos en " + folder_ + "; el último, «cd.txt»."));
  std::string kept;
  ASSERT_TRUE(run_javascript_and_wait_until_finished("JSON.stringify(link.getAttribute('download'))", &kept));
  EXPECT_EQ(kept, R"("c\u0000d.txt")");
}

TEST_F(DownloadsOnAView, LinksToPageFilesWithoutDownloadAreNotSaved) {
  ASSERT_TRUE(
      run_javascript_and_wait_until_finished("save(URL.createObjectURL(new Blob(['a'])), null);"
                                             "save('data:text/plain,b', null);"));
  ASSERT_TRUE(run_javascript_and_wait_until_finished("location.href = 'data:text/plain,c'"));
  // A save after them shows that nothing of theirs was saved.
  ASSERT_TRUE(run_javascript_and_wait_until_finished("save('data:text/plain,d', 'd.txt')"));
  ASSERT_TRUE(wait_for_bar("Se ha guardado «d.txt» en " + folder_ + "."));
  EXPECT_EQ(names(), std::vector<std::string>{"d.txt"});
  EXPECT_EQ(uri(), kPage);
}

TEST_F(DownloadsOnAView, TheEnginesOwnDownloadsAreSavedToo) {
  // What the context menu's "download linked file" does.
  glib::Ref<WebKitDownload> download =
      glib::adopt(webkit_web_view_download_uri(view(), "data:text/plain;charset=utf-8,enlace"));
  // The engine names it after its address, which names nothing.
  ASSERT_TRUE(wait_for_bar("Se ha guardado «descarga.txt» en " + folder_ + "."));
  EXPECT_EQ(names(), std::vector<std::string>{"descarga.txt"});
  EXPECT_EQ(read("descarga.txt"), "enlace");
}

TEST_F(DownloadsOnAView, AFailureShowsInTheBarAndLeavesNothing) {
  std::ofstream(folder_) << "no soy una carpeta";
  ASSERT_TRUE(run_javascript_and_wait_until_finished("save('data:text/plain,x', 'x.txt')"));
  ASSERT_TRUE(wait_for_bar("No se ha podido guardar «x.txt» en " + folder_ +
                           ": la carpeta no existe y no se ha podido crear."));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace quinar::web::downloads
