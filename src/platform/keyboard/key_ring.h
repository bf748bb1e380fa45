// KeyRing: the 16-entry type-ahead buffer of BIOS key words, with head and
// tail as the BIOS keeps them. One entry always stays free, so 15 keys can
// wait; a key put into a full ring is dropped and nothing waiting changes.
// Typed keys and the mouse adapter's keys go into the same ring.
#pragma once

#include <array>
#include <optional>

#include "platform/keyboard/key_codes.h"

namespace varn {

class KeyRing {
 public:
  static constexpr int kEntries = 16;

  // Returns false (the key is dropped) iff the ring is full.
  bool insert(key::KeyWord word);
  std::optional<key::KeyWord> take();
  std::optional<key::KeyWord> peek() const;
  void clear() { head_ = tail_; }
  bool empty() const { return head_ == tail_; }
  bool full() const { return size() == kEntries - 1; }
  int size() const { return (tail_ - head_ + kEntries) % kEntries; }

 private:
  std::array<key::KeyWord, kEntries> words_{};
  int head_ = 0, tail_ = 0;
};

}  // namespace varn
