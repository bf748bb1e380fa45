/*
 * Checks how division and remainder report faults, and how the error dispatcher treats an error
 * raised while another is being answered. The fixture installs an answer that stores the error and
 * returns a fixed substitute, so a test can compare both what was reported and what the arithmetic
 * call handed back. The reentry test builds its own dispatcher, whose printer answer raises a
 * second error from inside the first.
 */
#include "platform/errors/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "support/error_answers.h"

namespace varn {
namespace {

// An expression-fault answer that records the error it was given and
// substitutes a fixed value.
class ArithmeticTest : public ::testing::Test {
 protected:
  ArithmeticTest() {
    varn::testing::ErrorAnswers::install(errors).expression = [this](const RuntimeError& e) {
      received = e;
      return ErrorReply::substitute(answer);
    };
  }
  // Declared ahead of errors, which is constructed from it: members are initialised in declaration
  // order.
  RoutineStack routines;
  ErrorDispatch errors{routines};
  std::optional<RuntimeError> received;
  Value answer = std::string("substitute");
};

TEST_F(ArithmeticTest, NumbersGiveQuotientAndRemainderWithoutAnError) {
  struct Case {
    double a, b, quotient, remainder;
  } cases[] = {
      {7, 2, 3.5, 1},
      {-7, 2, -3.5, -1},  // the remainder keeps the dividend's sign
      {7, -2, -3.5, 1},
      {7.5, 2, 3.75, 1.5},
      {0, 5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " by " + std::to_string(c.b));
    EXPECT_EQ(divide(errors, c.a, c.b), Value(c.quotient));
    EXPECT_EQ(modulus(errors, c.a, c.b), Value(c.remainder));
  }
  // One check after the loop covers every case, since nothing clears received in between.
  EXPECT_FALSE(received.has_value());
}

TEST_F(ArithmeticTest, FaultsReachExprErrorWithModelOperandsAndLine) {
  // The last case has two faults at once, a text dividend and a zero divisor, and expects the type
  // mismatch to win.
  struct Case {
    const char* what;
    bool remainder;
    Value a, b;
    const char* description;
  } cases[] = {
      {"quotient by zero", false, 7.0, 0.0, "zero divide"},
      {"remainder by zero", true, 7.0, 0.0, "zero divide"},
      {"quotient by minus zero", false, 7.0, -0.0, "zero divide"},
      {"text dividend", false, std::string("SECRET"), 2.0, "type mismatch"},
      {"logical divisor", true, 7.0, true, "type mismatch"},
      {"date and nil", false, Date::from_ymd(2024, 1, 2), Value{}, "type mismatch"},
      {"text by zero is a type fault", true, std::string("x"), 0.0, "type mismatch"},
  };
  Routine routine(routines, "PASFUNCT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, an error left by the previous case could pass for one raised by this case.
    received.reset();
    // The expected line is that of the statement just below, so the two must stay adjacent, with
    // the call on a single line.
    int line = __LINE__ + 1;
    Value result = c.remainder ? modulus(errors, c.a, c.b) : divide(errors, c.a, c.b);
    EXPECT_EQ(result, answer);
    // Stops here if nothing was raised, because the checks below dereference the optional.
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->kind, ErrorKind::operator_fault);
    EXPECT_EQ(received->procedure, "PASFUNCT");
    EXPECT_EQ(received->line, line);
    EXPECT_EQ(received->description, c.description);
    EXPECT_EQ(received->model, c.remainder ? "_1 % _2" : "_1 / _2");
    EXPECT_EQ(received->operands, (std::vector<Value>{c.a, c.b}));
  }
}

TEST(ErrorDispatchReentry, LetsAnErrorInsideAProcedureReachItsOwnProcedure) {
  RoutineStack routines;
  ErrorDispatch errors(routines);
  bool reenter = false;
  std::vector<std::string> reached;
  varn::testing::ErrorAnswers& answers = varn::testing::ErrorAnswers::install(errors);
  answers.printer = [&](const RuntimeError&) {
    reached.push_back("PRINT_ERROR");
    RuntimeError open;
    open.kind = ErrorKind::open;
    open.description = "open error";
    if (reenter) {
      // The reentry lives only for this block, so it must enclose the nested raise.
      ErrorDispatch::Reentry reentry(errors);
      errors.raise(open);
    } else {
      errors.raise(open);
    }
    return ErrorReply::retry();
  };
  answers.open = [&](const RuntimeError&) {
    reached.push_back("OPEN_ERROR");
    return ErrorReply::skip();
  };
  RuntimeError printer;
  printer.kind = ErrorKind::printer;

  try {
    errors.raise(printer);
    FAIL() << "a nested error without a reentry must end the program";
  } catch (const Break& b) {
    // rfind with position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(b.message.rfind("multiple errors", 0), 0u) << b.message;
  }
  // OPEN_ERROR is absent: the nested error ended in Break before its own answer ran.
  EXPECT_EQ(reached, std::vector<std::string>{"PRINT_ERROR"});

  reenter = true;
  reached.clear();
  EXPECT_TRUE(errors.raise(printer).retries());
  EXPECT_EQ(reached, (std::vector<std::string>{"PRINT_ERROR", "OPEN_ERROR"}));

  // Once the printer error has been handled, a nested error is refused again.
  reenter = false;
  EXPECT_THROW(errors.raise(printer), Break);
}

}  // namespace
}  // namespace varn
