// The platform's arithmetic operators that can fail at run time: division
// and remainder of two Values. A failure is an operator fault raised through
// ErrorDispatch with the operator's model and both operands, first first:
//
//   divisor 0                "zero divide"    "_1 / _2" or "_1 % _2"
//   an operand not a number  "type mismatch"  the same models
//
// The value the error policy substitutes (EXPR_ERROR) becomes the
// operator's result, and the program goes on with it.
#pragma once

#include "platform/errors/error_dispatch.h"
#include "platform/values/value.h"

namespace varn {

// _1 / _2. Returns the quotient, or the error policy's substitute.
Value divide(ErrorDispatch& errors, const Value& dividend, const Value& divisor,
             Where where = Where::current());

// _1 % _2: the remainder, with the sign of the dividend (as fmod). Returns
// the remainder, or the error policy's substitute.
Value modulus(ErrorDispatch& errors, const Value& dividend, const Value& divisor,
              Where where = Where::current());

}  // namespace varn
