/*
 * Steps a WindowReader through the file and tests the caller's buffer with WindowSearch after each
 * read. The reader keeps its own position and moves the handle only to load a block, so the
 * handle's position means nothing to others until the destructor puts it right.
 */
#include "help/manual_search.h"

#include <algorithm>
#include <cstring>

#include "help/chapter_list.h"
#include "platform/values/ascii_text.h"

namespace varn {

WindowSearch::WindowSearch(std::string_view text) : needle_(ascii_upper(text)) {
  const size_t m = needle_.size();
  skip_.fill(m == 0 ? 1 : m);
  // The last character is left out, or its skip would be 0 and the search would stand still. For
  // "HELP" the skips are H 3, E 2, L 1, and 4 for P and bytes not in the text.
  for (size_t i = 0; i + 1 < m; ++i) {
    const auto c = static_cast<unsigned char>(needle_[i]);
    skip_[c] = m - 1 - i;
    if (c >= 'A' && c <= 'Z') skip_[c + 32] = m - 1 - i;
  }
}

size_t WindowSearch::find(const char* window, size_t size) const {
  const size_t m = needle_.size();
  if (m == 0) return 0;
  for (size_t pos = 0; pos + m <= size;) {
    const auto last = static_cast<unsigned char>(window[pos + m - 1]);
    if (ascii_upper(window[pos + m - 1]) == needle_[m - 1] && matches_at(window + pos)) return pos;
    pos += skip_[last];
  }
  return std::string_view::npos;
}

// Stops one short of the end because find has already compared the last character.
bool WindowSearch::matches_at(const char* at) const {
  for (size_t i = 0; i + 1 < needle_.size(); ++i)
    if (ascii_upper(at[i]) != needle_[i]) return false;
  return true;
}

WindowReader::WindowReader(LowFiles& files, int handle, size_t block_bytes)
    : files_(files), handle_(handle), position_(files.seek(handle, 0, LowFiles::from_current)),
      block_(std::max<size_t>(block_bytes, 1)) {}

WindowReader::~WindowReader() { files_.seek(handle_, position_); }

int64_t WindowReader::read(char* buffer, int64_t count) {
  count = std::min<int64_t>(count, static_cast<int64_t>(block_.size()));
  if (count <= 0 || position_ < 0) return 0;  // before the start of the file: nothing
  const int64_t offset = position_ - block_at_;
  // A block that ended the file also covers reads running past its end: with 1000 bytes held, a
  // read of 512 at offset 700 is served 300 without going back to the file.
  const bool covered = block_size_ >= 0 && offset >= 0 &&
                       (offset + count <= block_size_ || (block_ends_file_ && offset <= block_size_));
  int64_t from = offset;
  if (!covered) {
    files_.seek(handle_, position_);
    block_at_ = position_;
    block_size_ = files_.read(handle_, block_.data(), static_cast<int64_t>(block_.size()));
    block_ends_file_ = block_size_ < static_cast<int64_t>(block_.size());
    from = 0;
  }
  const int64_t n = std::min(count, block_size_ - from);
  std::memcpy(buffer, block_.data() + from, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t WindowReader::seek(int64_t offset, LowFiles::Origin origin) {
  position_ = origin == LowFiles::from_current ? position_ + offset : offset;
  return position_;
}

bool search_windows(LowFiles& files, int handle, const WindowSearch& text, int64_t wrap_end,
                    std::string& buffer, size_t block_bytes) {
  WindowReader file(files, handle, block_bytes);
  auto found = [&] { return text.in(buffer.data(), buffer.size()); };
  auto read = [&] { return file.read(buffer.data(), kWindow); };
  // From the reading position to the end.
  int64_t n = read();
  // A short window means the end of the file; it ends the loop untested, so found is asked once
  // more below.
  while (n == kWindow && !found()) {
    file.seek(-kWindowOverlap, LowFiles::from_current);
    n = read();
  }
  if (found()) return true;
  // From the start up to where reading stood.
  int64_t at = file.seek(0);
  n = read();
  // The first window starting at or past wrap_end is the last one read: with wrap_end 1000 the
  // windows start at 0, 432, 864 and 1296.
  while (n == kWindow && !found() && at < wrap_end) {
    at = file.seek(-kWindowOverlap, LowFiles::from_current);
    n = read();
  }
  return found();
}

}  // namespace varn
