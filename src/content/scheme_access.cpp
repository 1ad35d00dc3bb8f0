#include "content/scheme_access.h"

namespace quinar::content {

bool may_answer(std::optional<std::string_view> origin_header, std::string_view own_origin) {
  // "null" (an opaque origin: a sandboxed frame, a data: page) is another
  // origin too.
  return !origin_header || *origin_header == own_origin;
}

}  // namespace quinar::content
