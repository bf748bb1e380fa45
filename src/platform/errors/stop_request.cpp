/*
 * Keeps one flag, of a type a signal handler may write, for waits to poll.
 */
#include "platform/errors/stop_request.h"

#include <csignal>

namespace varn::stop_request {

namespace {

volatile std::sig_atomic_t g_raised = 0;

}  // namespace

void raise() noexcept { g_raised = 1; }

bool raised() noexcept { return g_raised != 0; }

void clear() noexcept { g_raised = 0; }

void leave_if_raised() {
  // Throwing leaves the flag set, so later calls throw again until clear.
  if (g_raised != 0) throw Hangup{};
}

}  // namespace varn::stop_request
