// Which saved files "Abrir" may hand to their default application: only
// what a viewer shows (documents, images, plain text, spreadsheets), never
// anything that the application chosen for it would run or install.
#pragma once

#include <string_view>

namespace quinar::web::downloads {

// True when both the file's name ends in a viewer's extension and the
// desktop's content type for it (which picks the application) is that of
// a viewer. Either one alone is not enough: the name of a launcher may end
// in ".pdf", and a script may be typed as text by its name.
bool opens_in_a_viewer(std::string_view name, std::string_view content_type);

}  // namespace quinar::web::downloads
