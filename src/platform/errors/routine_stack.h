// RoutineStack: which program routine is running, for error messages and for
// the hot-key service. Each routine declares itself on entry with a Routine
// guard; the innermost name is reported, "<startup>" when none is active.
#pragma once

#include <string>
#include <vector>

namespace varn {

class RoutineStack {
 public:
  void push(std::string name) { names_.push_back(std::move(name)); }
  void pop() { names_.pop_back(); }
  // Returns the innermost routine's name, or "<startup>".
  std::string current() const { return names_.empty() ? "<startup>" : names_.back(); }
  bool empty() const { return names_.empty(); }

 private:
  std::vector<std::string> names_;
};

class Routine {
 public:
  Routine(RoutineStack& stack, std::string name) : stack_(stack) { stack_.push(std::move(name)); }
  ~Routine() { stack_.pop(); }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

 private:
  RoutineStack& stack_;
};

}  // namespace varn
