/*
 * Queues key words in a circular array, written at the tail and read at the head.
 */
#include "platform/keyboard/key_ring.h"

namespace varn {

bool KeyRing::insert(key::KeyWord word) {
  // From slot 15 the next index wraps to 16 % 16 = 0.
  const int next = (tail_ + 1) % kEntries;
  if (next == head_) return false;
  words_[tail_] = word;
  tail_ = next;
  return true;
}

std::optional<key::KeyWord> KeyRing::take() {
  if (empty()) return std::nullopt;
  const key::KeyWord word = words_[head_];
  head_ = (head_ + 1) % kEntries;
  return word;
}

std::optional<key::KeyWord> KeyRing::peek() const {
  if (empty()) return std::nullopt;
  return words_[head_];
}

}  // namespace varn
