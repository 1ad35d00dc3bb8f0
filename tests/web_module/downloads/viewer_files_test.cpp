// Which saved files "Abrir" hands to their default application.
#include "web_module/downloads/viewer_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "support/temp_dir.h"
#include "web_module/downloads/desktop_files.h"

namespace quinar::web::downloads {
namespace {

struct ViewerCase {
  std::string_view test_name;
  std::string_view name;
  std::string_view content_type;
  bool opens;
};

class ViewerFiles : public ::testing::TestWithParam<ViewerCase> {};

TEST_P(ViewerFiles, OpenOnlyWhatAViewerShows) {
  EXPECT_EQ(opens_in_a_viewer(GetParam().name, GetParam().content_type), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerFiles,
    ::testing::Values(
        ViewerCase{"pdf", "informe.pdf", "application/pdf", true}, ViewerCase{"png", "grafico.png", "image/png", true},
        ViewerCase{"jpeg_in_capitals", "FOTO.JPG", "image/jpeg", true},
        ViewerCase{"csv_with_charset", "velas.csv", "text/csv; charset=utf-8", true},
        ViewerCase{"text", "notas.txt", "text/plain", true},
        ViewerCase{"spreadsheet", "cartera.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                   true},
        ViewerCase{"open_document", "cartera.ods", "application/vnd.oasis.opendocument.spreadsheet", true},
        // Launchers, installers, shortcuts and registry files, each with
        // the type the desktop gives it.
        ViewerCase{"java_web_start", "tool.jnlp", "application/x-java-jnlp-file", false},
        ViewerCase{"snap", "app.snap", "application/vnd.snap", false},
        ViewerCase{"browser_extension", "ext.xpi", "application/x-xpinstall", false},
        ViewerCase{"internet_shortcut", "web.url", "application/x-mswinurl", false},
        ViewerCase{"registry", "cfg.reg", "text/x-ms-regedit", false},
        ViewerCase{"desktop_entry", "run.desktop", "application/x-desktop", false},
        ViewerCase{"debian_package", "paquete.deb", "application/vnd.debian.binary-package", false},
        ViewerCase{"shell_script", "script.sh", "application/x-shellscript", false},
        ViewerCase{"html_runs_its_scripts", "pagina.html", "text/html", false},
        ViewerCase{"svg_runs_its_scripts", "grafico.svg", "image/svg+xml", false},
        ViewerCase{"macro_workbook", "libro.xlsm", "application/vnd.ms-excel.sheet.macroenabled.12", false},
        // The name and the type must agree on a viewer.
        ViewerCase{"script_typed_as_text", "notas.txt", "application/x-shellscript", false},
        ViewerCase{"launcher_named_as_pdf", "informe.pdf", "application/x-desktop", false},
        ViewerCase{"pdf_type_under_a_launchers_name", "informe.desktop", "application/pdf", false},
        ViewerCase{"no_extension", "informe", "application/pdf", false},
        ViewerCase{"only_an_extension", ".pdf", "application/pdf", false},
        ViewerCase{"no_type", "informe.pdf", "", false}),
    [](const auto& info) { return std::string(info.param.test_name); });

// The desktop's own content types on this machine, for files as a page
// saves them: a launcher or an installer is never offered, whatever bytes
// it holds; a document, an image or plain text is.
TEST(MayOpen, ByTheDesktopsOwnContentTypes) {
  quinar::testing::TempDir dir;
  const std::pair<std::string_view, bool> files[] = {
      {"tool.jnlp", false}, {"app.snap", false},    {"ext.xpi", false},     {"web.url", false},
      {"cfg.reg", false},   {"run.desktop", false}, {"paquete.deb", false}, {"script.sh", false},
      {"velas.csv", true},  {"grafico.png", true},  {"notas.txt", true},
  };
  for (const auto& [name, opens] : files) {
    const std::string path = (dir.path() / name).string();
    std::ofstream(path) << (name.ends_with(".png") ? std::string("\x89PNG\r\n\x1a\n", 8) : "fecha;cierre\n");
    EXPECT_EQ(may_open(path), opens) << name;
  }
}

}  // namespace
}  // namespace quinar::web::downloads
