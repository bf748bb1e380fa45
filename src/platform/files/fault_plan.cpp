#include "platform/files/fault_plan.h"

#include <atomic>
#include <mutex>

namespace varn {

namespace {

std::atomic<bool> armed{false};
std::mutex plan_mutex;
Fault plan(FileCall::write, 0, 0);
int seen = 0;

}  // namespace

void FaultPlan::arm(Fault fault) {
  std::lock_guard<std::mutex> hold(plan_mutex);
  plan = std::move(fault);
  seen = 0;
  armed.store(true, std::memory_order_release);
}

void FaultPlan::disarm() {
  std::lock_guard<std::mutex> hold(plan_mutex);
  armed.store(false, std::memory_order_release);
  seen = 0;
}

int FaultPlan::calls() {
  std::lock_guard<std::mutex> hold(plan_mutex);
  return seen;
}

int FaultPlan::check(FileCall call, std::string_view path, size_t* partial) {
  if (!armed.load(std::memory_order_acquire)) return 0;
  std::lock_guard<std::mutex> hold(plan_mutex);
  if (call != plan.call) return 0;
  if (!plan.path_contains.empty() && path.find(plan.path_contains) == std::string_view::npos)
    return 0;
  ++seen;
  if (seen < plan.nth || (seen > plan.nth && !plan.persistent)) return 0;
  if (partial != nullptr) *partial = plan.partial_bytes;
  return plan.error;
}

}  // namespace varn
