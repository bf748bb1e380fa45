/*
 * Keeps one table for the whole process, read and changed under one mutex, so threads may ask and
 * note at once.
 */
#include "platform/files/file_system_traits.h"

#include <map>
#include <mutex>

namespace varn::file_system_traits {

namespace {

std::mutex traits_mutex;
// Per device, a bit for each call it lacks.
std::map<dev_t, unsigned> lacking;

unsigned bit(Missing call) { return 1u << static_cast<unsigned>(call); }

}  // namespace

bool lacks(dev_t device, Missing call) {
  std::lock_guard<std::mutex> hold(traits_mutex);
  auto found = lacking.find(device);
  return found != lacking.end() && (found->second & bit(call)) != 0;
}

void note_lacking(dev_t device, Missing call) {
  std::lock_guard<std::mutex> hold(traits_mutex);
  // A new device starts at 0: noting hard_links (1) gives 2, and renaming_open_files (2) then
  // makes it 6.
  lacking[device] |= bit(call);
}

void forget_all() {
  std::lock_guard<std::mutex> hold(traits_mutex);
  lacking.clear();
}

}  // namespace varn::file_system_traits
