/*
 * Keeps one process-wide list of armed faults and tells each file call that asks whether to go
 * ahead or fail with a chosen errno. The mutex guards the list and its counters, while the atomic
 * flag lets a check with nothing armed return without locking.
 */
#include "platform/files/fault_plan.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/files/file_system_traits.h"

namespace varn {

namespace {

struct Armed {
  Fault fault;
  int seen = 0;
};

std::atomic<bool> armed{false};
std::mutex plan_mutex;
std::vector<Armed> plans;

}  // namespace

void FaultPlan::arm(Fault fault) {
  // What the last plan played (a file system without a call) ends with it.
  file_system_traits::forget_all();
  std::lock_guard<std::mutex> hold(plan_mutex);
  plans.clear();
  plans.push_back({std::move(fault)});
  armed.store(true, std::memory_order_release);
}

void FaultPlan::add(Fault fault) {
  std::lock_guard<std::mutex> hold(plan_mutex);
  plans.push_back({std::move(fault)});
  armed.store(true, std::memory_order_release);
}

void FaultPlan::disarm() {
  file_system_traits::forget_all();
  std::lock_guard<std::mutex> hold(plan_mutex);
  armed.store(false, std::memory_order_release);
  plans.clear();
}

int FaultPlan::calls() {
  std::lock_guard<std::mutex> hold(plan_mutex);
  return plans.empty() ? 0 : plans.front().seen;
}

int FaultPlan::check(FileCall call, std::string_view path, size_t* partial) {
  if (!armed.load(std::memory_order_acquire)) return 0;
  std::function<void()> hook;
  int error = 0;
  {
    std::lock_guard<std::mutex> hold(plan_mutex);
    for (Armed& a : plans) {
      const Fault& plan = a.fault;
      if (call != plan.call) continue;
      if (!plan.path_contains.empty() && path.find(plan.path_contains) == std::string_view::npos)
        continue;
      ++a.seen;
      // With nth 3, matching calls 1 and 2 pass, call 3 fires, and call 4 passes again unless the
      // fault is persistent.
      if (a.seen < plan.nth || (a.seen > plan.nth && !plan.persistent)) continue;
      if (partial != nullptr) *partial = plan.partial_bytes;
      // Copied, because the hook runs after the lock is released, when another thread may have
      // cleared the list.
      hook = plan.hook;
      error = plan.error;
      // The first fault that fires settles the call; those behind it do not count it.
      break;
    }
  }
  // Outside the lock: the hook may make file calls of its own.
  if (hook) hook();
  return error;
}

}  // namespace varn
