// ErrorAnswers: an error policy for tests, answering each kind of error
// with the function set for it and, for a kind without one, as the policy
// it replaced does (the program's procedures, or the base policy: the error
// ends the program, a refused open is skipped).
#pragma once

#include <functional>
#include <memory>

#include "platform/errors/error_dispatch.h"

namespace varn::testing {

class ErrorAnswers final : public ErrorPolicy {
 public:
  using Answer = std::function<ErrorReply(const RuntimeError&)>;

  // Makes a new ErrorAnswers the policy of errors, over the one it had; it
  // lives as long as errors keeps it.
  static ErrorAnswers& install(ErrorDispatch& errors) {
    auto answers = std::make_unique<ErrorAnswers>();
    ErrorAnswers& installed = *answers;
    installed.others_ = errors.set_policy(std::move(answers));
    return installed;
  }

  ErrorReply expression_fault(const RuntimeError& e) override {
    return expression ? expression(e) : others_->expression_fault(e);
  }
  ErrorReply undefined_name(const RuntimeError& e) override {
    return undefined ? undefined(e) : others_->undefined_name(e);
  }
  ErrorReply misc_fault(const RuntimeError& e) override { return misc ? misc(e) : others_->misc_fault(e); }
  ErrorReply open_failure(const RuntimeError& e) override { return open ? open(e) : others_->open_failure(e); }
  ErrorReply database_fault(const RuntimeError& e) override {
    return database ? database(e) : others_->database_fault(e);
  }
  ErrorReply printer_failure(const RuntimeError& e) override {
    return printer ? printer(e) : others_->printer_failure(e);
  }

  Answer expression, undefined, misc, open, database, printer;

 private:
  std::unique_ptr<ErrorPolicy> others_ = std::make_unique<ErrorPolicy>();
};

}  // namespace varn::testing
