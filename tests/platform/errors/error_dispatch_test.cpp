/*
 * Pins down how a raised error comes back: ErrorDispatch::raise either returns a reply to its
 * caller or throws a Break. break_of turns both outcomes into plain values, so a test can check
 * the message or the reply after each call. The first test runs with no policy installed, and the
 * second installs ErrorAnswers and plays retry, skip, substitute and end through one database
 * error.
 */
#include "platform/errors/error_dispatch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "support/error_answers.h"

namespace varn {
namespace {

// The break an error raised in PASFUNCT ends with, or nothing when the
// service is let go on; reply gets the answer then.
std::optional<std::string> break_of(ErrorDispatch& errors, RoutineStack& routines, const RuntimeError& e,
                                    ErrorReply& reply) {
  // The routine has to be entered before the error is raised, since the tests expect the message
  // to begin with "Proc PASFUNCT line ".
  Routine routine(routines, "PASFUNCT");
  try {
    reply = errors.raise(e);
    return std::nullopt;
  } catch (const Break& b) {
    return b.message;
  }
}

TEST(ErrorDispatch, WithoutTheProgramsPolicyARefusedOpenIsSkippedAndEveryOtherErrorEnds) {
  const struct Case {
    RuntimeError error;
    std::optional<std::string> message;  // after "Proc PASFUNCT line N, "
  } cases[] = {
      {RuntimeError::open_error("USE", "\\VARNPOS\\VARNPAS.CFG", EACCES, true), std::nullopt},
      {RuntimeError::open_error("USE", "\\NOSUCH.DBF", ENOENT),
       "open error \\NOSUCH.DBF (2): No such file or directory"},
      {RuntimeError::database_error("lock required"), "lock required"},
      {RuntimeError::undefined_identifier("NOSUCH"), "undefined identifier NOSUCH"},
      {RuntimeError::type_mismatch("REPLACE"), "type mismatch"},
      {RuntimeError::operator_fault("zero divide", "_1 / _2", {7.0, 0.0}), "zero divide"},
      {RuntimeError::printer_error(EIO), "printer error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.description);
    RoutineStack routines;
    ErrorDispatch errors(routines);
    // Starts as end, so the skip expected below can only have come from raise.
    ErrorReply reply = ErrorReply::end();
    const std::optional<std::string> broke = break_of(errors, routines, c.error, reply);
    if (!c.message) {
      // The streamed *broke is evaluated only when the expectation fails, and then it holds a
      // value.
      EXPECT_FALSE(broke.has_value()) << *broke;
      EXPECT_EQ(reply.answer, ErrorAnswer::skip);
      continue;
    }
    ASSERT_TRUE(broke.has_value());
    EXPECT_TRUE(broke->starts_with("Proc PASFUNCT line ")) << *broke;
    EXPECT_TRUE(broke->ends_with(", " + *c.message)) << *broke;
  }
}

TEST(ErrorDispatch, TheAnswerGoesBackToTheServiceAndAnEndAnswerEndsTheProgram) {
  RoutineStack routines;
  ErrorDispatch errors(routines);
  testing::ErrorAnswers& answers = testing::ErrorAnswers::install(errors);
  ErrorReply given;
  // Captures given by reference, so assigning given later changes the next answer without
  // installing the policy again.
  answers.database = [&](const RuntimeError&) { return given; };
  const RuntimeError fault = RuntimeError::database_error("lock required");
  for (const ErrorReply& answer : {ErrorReply::retry(), ErrorReply::skip(), ErrorReply::substitute(7.0)}) {
    given = answer;
    ErrorReply reply;
    EXPECT_FALSE(break_of(errors, routines, fault, reply).has_value());
    EXPECT_EQ(reply.answer, answer.answer);
    EXPECT_EQ(reply.substituted(), answer.substituted());
  }
  given = ErrorReply::end();
  ErrorReply reply;
  const std::optional<std::string> broke = break_of(errors, routines, fault, reply);
  ASSERT_TRUE(broke.has_value());
  EXPECT_TRUE(broke->ends_with(", lock required")) << *broke;
}

}  // namespace
}  // namespace varn
