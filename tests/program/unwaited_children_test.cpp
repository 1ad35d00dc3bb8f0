// Which ended children a program that adopts orphans waits for itself.
#include "program/unwaited_children.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quinar {
namespace {

// One line of process status text and the state expected from it; nullopt means that no state can
// be read. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct StateRow {
  const char* name;
  std::string stat;
  std::optional<char> state;
};

class ProcessState : public ::testing::TestWithParam<StateRow> {};

TEST_P(ProcessState, IsTheFieldAfterTheName) { EXPECT_EQ(process_state(GetParam().stat), GetParam().state); }

// The name may itself contain spaces and parentheses, so the state is looked for after the last
// ")". In "77 (a) Z (b) c) R 1 77" that gives R, not the Z inside the name. The field must be
// exactly one letter: "ZZ" and "5" are refused.
INSTANTIATE_TEST_SUITE_P(Stats, ProcessState,
                         ::testing::Values(StateRow{"Ended", "4732 (bwrap) Z 4476 4476 4308 0 -1", 'Z'},
                                           StateRow{"Sleeping", "18189 (WebKitNetworkPr) S 18113 18113", 'S'},
                                           StateRow{"NameWithSpacesAndParentheses", "77 (a) Z (b) c) R 1 77", 'R'},
                                           StateRow{"TracingStop", "9 (gdb) t 1 9", 't'},
                                           StateRow{"Empty", "", std::nullopt},
                                           StateRow{"NoName", "4732 Z 4476", std::nullopt},
                                           StateRow{"CutAfterTheName", "4732 (bwrap)", std::nullopt},
                                           StateRow{"CutAtTheSpace", "4732 (bwrap) ", std::nullopt},
                                           StateRow{"FieldTooLong", "4732 (bwrap) ZZ 1", std::nullopt},
                                           StateRow{"NotALetter", "4732 (bwrap) 5 1", std::nullopt},
                                           StateRow{"ClosingBeforeOpening", "4732 )bwrap( Z 1", std::nullopt}),
                         [](const auto& info) { return info.param.name; });

// Each look is compared with the one before it. 12 is in the first two looks and is returned by
// the second, which also drops it from memory. The third look therefore returns only 57 and notes
// 12 afresh, and the fourth returns 12.
TEST(UnwaitedChildren, WaitsOnlyForChildrenEndedAtTwoLooksInARow) {
  UnwaitedChildren unwaited;
  EXPECT_EQ(unwaited.look({40, 12}), std::vector<pid_t>{}) << "the first sight of an ended child is left to its watch";
  EXPECT_EQ(unwaited.look({12, 57}), std::vector<pid_t>{12}) << "40 was waited for by its watch meanwhile";
  EXPECT_EQ(unwaited.look({57, 12}), std::vector<pid_t>{57}) << "12 was waited for at the last look: a new sight";
  EXPECT_EQ(unwaited.look({12}), std::vector<pid_t>{12});
  EXPECT_EQ(unwaited.look({}), std::vector<pid_t>{});
  EXPECT_EQ(unwaited.look({12}), std::vector<pid_t>{}) << "a look with none ended forgets the earlier ones";
}

TEST(UnwaitedChildren, CountsAChildListedTwiceInOneLookOnce) {
  UnwaitedChildren unwaited;
  // If repeats within a look counted as separate sightings, 7 would be returned here already.
  EXPECT_EQ(unwaited.look({7, 7, 3}), std::vector<pid_t>{});
  EXPECT_EQ(unwaited.look({3, 7, 7}), (std::vector<pid_t>{3, 7}));
}

}  // namespace
}  // namespace quinar
