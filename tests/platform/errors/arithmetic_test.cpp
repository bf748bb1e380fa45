/*
 * Checks that divide and modulus work out plain numbers themselves, and that on a fault they pass
 * the model, the operands and the caller's line to the EXPR_ERROR procedure and return its answer.
 * The fixture's procedure keeps its arguments in received, which tells a test whether a fault was
 * raised. A separate test drives ErrorDispatch directly to show when an error may be raised from
 * inside an error procedure.
 */
#include "platform/errors/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace varn {
namespace {

// An EXPR_ERROR that records what it was given and answers a fixed value.
class ArithmeticTest : public ::testing::Test {
 protected:
  ArithmeticTest() {
    errors.register_procedure("EXPR_ERROR", [this](const std::vector<Value>& args) {
      received = args;
      return answer;
    });
  }
  RoutineStack routines;
  // Built from routines, so it has to stay declared after it.
  ErrorDispatch errors{routines};
  std::optional<std::vector<Value>> received;
  // A text that no division yields, so getting it back proves the result came from the procedure.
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
    // The remainder belongs to the quotient cut toward zero: for -7 by 2 that is -7 - (-3 * 2) =
    // -1.
    EXPECT_EQ(modulus(errors, c.a, c.b), Value(c.remainder));
  }
  EXPECT_FALSE(received.has_value());
}

TEST_F(ArithmeticTest, FaultsReachExprErrorWithModelOperandsAndLine) {
  // The last case fixes the order of the checks: "x" by 0.0 is a type mismatch, so the types are
  // looked at before the zero.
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
    received.reset();
    // The fault must report the line of the call, so the call has to stay directly below this
    // line.
    int line = __LINE__ + 1;
    Value result = c.remainder ? modulus(errors, c.a, c.b) : divide(errors, c.a, c.b);
    EXPECT_EQ(result, answer);
    ASSERT_TRUE(received.has_value());
    const std::vector<Value> expected{std::string("PASFUNCT"),
                                      static_cast<double>(line),
                                      std::string(c.description),
                                      std::string(c.remainder ? "_1 % _2" : "_1 / _2"),
                                      c.a,
                                      c.b};
    EXPECT_EQ(*received, expected);
  }
}

TEST(ErrorDispatchReentry, LetsAnErrorInsideAProcedureReachItsOwnProcedure) {
  RoutineStack routines;
  ErrorDispatch errors(routines);
  bool reenter = false;
  std::vector<std::string> reached;
  errors.register_procedure("PRINT_ERROR", [&](const std::vector<Value>&) -> Value {
    reached.push_back("PRINT_ERROR");
    RuntimeError open;
    open.kind = ErrorKind::open;
    open.description = "open error";
    if (reenter) {
      // Allows the nested raise only while it lives, which is to the end of this block.
      ErrorDispatch::Reentry reentry(errors);
      errors.raise(open);
    } else {
      errors.raise(open);
    }
    return true;
  });
  errors.register_procedure("OPEN_ERROR", [&](const std::vector<Value>&) -> Value {
    reached.push_back("OPEN_ERROR");
    return false;
  });
  RuntimeError printer;
  printer.kind = ErrorKind::printer;

  try {
    errors.raise(printer);
    FAIL() << "a nested error without a reentry must end the program";
  } catch (const Break& b) {
    EXPECT_EQ(b.message.rfind("multiple errors", 0), 0u) << b.message;
  }
  EXPECT_EQ(reached, std::vector<std::string>{"PRINT_ERROR"});

  reenter = true;
  reached.clear();
  // This works after the Break above, so unwinding must have ended the earlier error. The result
  // is PRINT_ERROR's true, not the false of the nested OPEN_ERROR.
  EXPECT_EQ(errors.raise(printer), Value(true));
  EXPECT_EQ(reached, (std::vector<std::string>{"PRINT_ERROR", "OPEN_ERROR"}));

  // Once the printer error has been handled, a nested error is refused again.
  reenter = false;
  EXPECT_THROW(errors.raise(printer), Break);
}

}  // namespace
}  // namespace varn
