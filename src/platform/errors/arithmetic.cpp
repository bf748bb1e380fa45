/*
 * Divides or takes the remainder of two Values as doubles, testing types before the divisor's
 * value, and sends either failure through one helper whose answer becomes the result.
 */
#include "platform/errors/arithmetic.h"

#include <cmath>

namespace varn {

namespace {

Value fault(ErrorDispatch& errors, const char* description, const char* model, const Value& a,
            const Value& b, Where where) {
  // Nothing repeats the operation here, so a retry or skip answer yields an empty Value; an end
  // answer throws out of raise.
  return errors.raise(RuntimeError::operator_fault(description, model, {a, b}), where).substituted();
}

}  // namespace

Value divide(ErrorDispatch& errors, const Value& dividend, const Value& divisor, Where where) {
  static constexpr const char* kModel = "_1 / _2";
  if (!is_number(dividend) || !is_number(divisor))
    return fault(errors, kTypeMismatch, kModel, dividend, divisor, where);
  double b = std::get<double>(divisor);
  // Negative zero compares equal to 0 and is caught too.
  if (b == 0) return fault(errors, "zero divide", kModel, dividend, divisor, where);
  return std::get<double>(dividend) / b;
}

Value modulus(ErrorDispatch& errors, const Value& dividend, const Value& divisor, Where where) {
  static constexpr const char* kModel = "_1 % _2";
  if (!is_number(dividend) || !is_number(divisor))
    return fault(errors, kTypeMismatch, kModel, dividend, divisor, where);
  double b = std::get<double>(divisor);
  if (b == 0) return fault(errors, "zero divide", kModel, dividend, divisor, where);
  // -7 and 3 give -1; 5.5 and 2 give 1.5.
  return std::fmod(std::get<double>(dividend), b);
}

}  // namespace varn
