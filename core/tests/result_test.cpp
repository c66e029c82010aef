/*
 * Tests Result, which holds either a value or an error. Reading the side that is present returns
 * it. Reading the other side ends the program with a message starting "pelmora: internal error",
 * and for a misread value that message includes the error's full text. The first test covers
 * values, wrapped errors and Result<void>, and the death test runs each misread under
 * EXPECT_DEATH.
 */
#include "util/result.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace pelmora {
namespace {

// Wraps a cause in an outer error, so message holds only the outer text and full_text() appends
// the cause after ": ".
Result<int> failed() {
  return wrap_error("snapshot index is corrupted", make_error("expected ']' at line 1 column 2"));
}

TEST(Result, CarriesItsValueOrItsError) {
  Result<std::string> value = std::string("kept");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "kept");
  EXPECT_EQ(value->size(), 4u);
  // Moves the value out of an rvalue Result; the reads above come first, so they still see "kept".
  EXPECT_EQ(std::move(value).value(), "kept");

  const Result<int> error = failed();
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().message, "snapshot index is corrupted");
  EXPECT_EQ(error.error().full_text(), "snapshot index is corrupted: expected ']' at line 1 column 2");

  // A default-constructed Result<void> counts as success.
  const Result<void> done;
  EXPECT_TRUE(done);
  const Result<void> refused = make_error("refused");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "refused");
}

// Reading the wrong side is the caller's bug: the program ends with the
// reason, in every build type, and no command ever answers with a library's
// exception text instead.
TEST(ResultDeathTest, ReadingTheWrongSideEndsTheProgram) {
  // Each case pairs a misread with a pattern that EXPECT_DEATH matches against the child's
  // standard error; desc names the case that failed.
  struct Case {
    const char* desc;
    std::function<void()> misread;
    const char* output;  // a regular expression over standard error
  };
  const Case cases[] = {
      {"the value of an error", [] { (void)failed().value(); },
       "pelmora: internal error: the value of a failed result was read; its error: snapshot index is corrupted: "
       "expected '.' at line 1 column 2"},
      {"a member through the arrow",
       [] {
         const Result<std::string> text = make_error("cannot read a.cfg");
         (void)text->size();
       },
       "the value of a failed result was read; its error: cannot read a.cfg"},
      {"the dereferenced value",
       [] {
         Result<int> number = make_error("no number");
         (void)*number;
       },
       "its error: no number"},
      {"the error of a value",
       [] {
         // Converting a plain int makes a successful Result, so reading its error must end the
         // program.
         const Result<int> number = 5;
         (void)number.error();
       },
       "pelmora: internal error: the error of a successful result was read"},
      {"the moved error of a value", [] { (void)Result<int>(5).error(); }, "the error of a successful result was read"},
      {"the error of a success without value",
       [] {
         const Result<void> done;
         (void)done.error();
       },
       "the error of a successful result was read"},
      {"the moved error of a success without value", [] { (void)Result<void>().error(); },
       "the error of a successful result was read"},
  };
  // Each misread runs in its own death-test child, so one ending does not stop the remaining
  // cases.
  for (const auto& c : cases) EXPECT_DEATH(c.misread(), c.output) << c.desc;
}

}  // namespace
}  // namespace pelmora
