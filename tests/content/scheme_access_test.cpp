// Only the program's own pages may read its scheme.
#include "content/scheme_access.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace quinar::content {
namespace {

struct AccessCase {
  const char* name;
  std::optional<std::string_view> origin_header;
  bool answered;
};

class SchemeAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(SchemeAccess, AnswersOnlyItsOwnOrigin) {
  EXPECT_EQ(may_answer(GetParam().origin_header, "quinar://localhost"), GetParam().answered);
}

// The last three rows share a beginning with the own origin, so comparing only the scheme or a
// prefix would fail here.
INSTANTIATE_TEST_SUITE_P(Content, SchemeAccess,
                         ::testing::Values(AccessCase{"NavigationWithoutOrigin", std::nullopt, true},
                                           AccessCase{"OwnPage", "quinar://localhost", true},
                                           AccessCase{"TheSite", "https://quinar.tesbra.com", false},
                                           AccessCase{"OpaqueOrigin", "null", false},
                                           AccessCase{"EmptyHeader", "", false},
                                           AccessCase{"OwnSchemeOtherHost", "quinar://evil", false},
                                           AccessCase{"OwnOriginWithPort", "quinar://localhost:1", false},
                                           AccessCase{"OwnOriginAsPrefix", "quinar://localhost.evil", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::content
