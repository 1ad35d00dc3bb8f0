#include "web_module/downloads/viewer_files.h"

#include <algorithm>
#include <string>

namespace quinar::web::downloads {

namespace {

// Each extension with the content type the desktop gives it. Nothing that
// holds code its application runs: no HTML or SVG (often opened by a
// browser, which runs their scripts), no PostScript, no macro-enabled
// office files, no archives.
struct ViewerType {
  std::string_view extension;
  std::string_view content_type;
};

constexpr ViewerType kViewerTypes[] = {
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"bmp", "image/bmp"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"txt", "text/plain"},
    {"csv", "text/csv"},
    {"tsv", "text/tab-separated-values"},
    {"json", "application/json"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xls", "application/vnd.ms-excel"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"odt", "application/vnd.oasis.opendocument.text"},
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : char(c); });
  return out;
}

}  // namespace

bool opens_in_a_viewer(std::string_view name, std::string_view content_type) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string extension = ascii_lower(name.substr(dot + 1));
  // Parameters ("; charset=...") name no other application.
  const std::string type = ascii_lower(content_type.substr(0, content_type.find(';')));
  return std::any_of(std::begin(kViewerTypes), std::end(kViewerTypes), [&](const ViewerType& viewer) {
    return viewer.extension == extension && viewer.content_type == type;
  });
}

}  // namespace quinar::web::downloads
