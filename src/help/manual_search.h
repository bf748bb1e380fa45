// The manual viewer's search: a text, without regard to case (letters a-z
// only), in the manual's 512-byte windows. The windows advance by 432 bytes,
// so each overlaps the one before by 80 and a text that straddles two
// windows is found in the second. The search runs from the reading position
// to the end and then from the start up to the window at or after the
// position F5 was pressed at.
//
// The windows are sliced from blocks of a megabyte read at once: the viewer
// holds one block, never the whole manual, and the results are those of
// reading each window from the file (a short read at the end replaces only
// the bytes it delivered; the rest of the read buffer keeps what it held).
// The whole windows a block holds are searched where they lie, as one run
// of bytes: the first place the text stands whole inside one of them tells
// the window that a window-by-window search would have stopped at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "help/manual_file.h"
#include "platform/files/low_file.h"

namespace varn {

inline constexpr int kWindow = 512;
inline constexpr int kWindowOverlap = 80;
inline constexpr size_t kReadBlock = 1u << 20;

// A text to find in windows without regard to case (letters a-z only). The
// bytes are neither copied nor folded: sixteen places at a time are tested
// for the text's first and last bytes, with the case bit set on both sides
// (which lets a few other bytes through, never keeps a letter out), and
// only a place that passes is compared whole. Where the processor has no
// such vector instructions, each place is compared in turn.
class WindowSearch {
 public:
  explicit WindowSearch(std::string_view text);

  bool in(const char* window, size_t size) const { return find(window, size) != std::string_view::npos; }
  size_t size() const { return needle_.size(); }
  // Where the text first stands in the window, or npos.
  size_t find(const char* window, size_t size) const;

 private:
  // True iff the text stands at at (its whole length).
  bool matches_at(const char* at) const;

  std::string needle_;  // in capitals
};

// The open manual read as ManualFile reads it (from a position that may lie
// before the start or past the end), served from memory: a block of
// block_bytes is read at the position of a read that the block held does
// not cover. The manual stands at the reader's position when it goes.
class WindowReader {
 public:
  explicit WindowReader(ManualFile& manual, size_t block_bytes = kReadBlock);
  ~WindowReader();
  WindowReader(const WindowReader&) = delete;
  WindowReader& operator=(const WindowReader&) = delete;

  // As ManualFile::read, for at most block_bytes.
  int64_t read(char* buffer, int64_t count);
  // The bytes from the position on that reading would deliver, as far as
  // the block holds them (a block is read at the position first when it
  // holds none of them), without copying; empty before the start of the
  // file. Valid until the next read, held or seek.
  std::string_view held();
  // From the start or from the current position; returns the new position.
  int64_t seek(int64_t offset, LowFiles::Origin origin = LowFiles::from_start);

 private:
  ManualFile& manual_;
  int64_t position_;
  std::vector<char> block_;
  int64_t block_at_ = 0;
  int64_t block_size_ = -1;  // none read yet
  bool block_ends_file_ = false;
};

// Searches the open manual for the text from its position, then from the
// start while the window read begins before wrap_end. Returns whether the
// read buffer (kWindow bytes) holds the text; it holds the last window
// read, and the manual stands after it.
bool search_windows(ManualFile& manual, const WindowSearch& text, int64_t wrap_end,
                    std::string& buffer, size_t block_bytes = kReadBlock);

}  // namespace varn
