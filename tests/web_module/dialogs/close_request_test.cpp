// The window's close asks the page once; a second close goes through.
#include "web_module/dialogs/close_request.h"

#include <gtest/gtest.h>

namespace quinar::web::dialogs {
namespace {

using Step = CloseRequest::Step;

TEST(CloseRequest, AsksThePageAndClosesWhenItAgrees) {
  CloseRequest close;
  EXPECT_EQ(close.requested(), Step::kAskPage);
  EXPECT_TRUE(close.asking());
  EXPECT_TRUE(close.page_agreed());
  // The window's own close event that follows goes through.
  EXPECT_EQ(close.requested(), Step::kClose);
}

TEST(CloseRequest, ASecondCloseBeforeTheAnswerClosesAtOnce) {
  CloseRequest close;
  close.requested();
  EXPECT_EQ(close.requested(), Step::kClose);
  EXPECT_FALSE(close.asking());
}

TEST(CloseRequest, StayingAsksAgainNextTime) {
  CloseRequest close;
  close.requested();
  close.page_kept();
  EXPECT_FALSE(close.asking());
  EXPECT_EQ(close.requested(), Step::kAskPage);
}

TEST(CloseRequest, APagesOwnCloseWithoutARequestClosesNothing) {
  CloseRequest close;
  EXPECT_FALSE(close.page_agreed());
  EXPECT_EQ(close.requested(), Step::kAskPage);
}

}  // namespace
}  // namespace quinar::web::dialogs
