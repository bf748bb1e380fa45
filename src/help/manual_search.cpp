#include "help/manual_search.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "help/chapter_list.h"
#include "platform/values/ascii_text.h"

namespace varn {

WindowSearch::WindowSearch(std::string_view text) : needle_(ascii_upper(text)) {}

size_t WindowSearch::find(const char* window, size_t size) const {
  const size_t m = needle_.size();
  if (m == 0) return 0;
  if (size < m) return std::string_view::npos;
  size_t i = 0;
#if defined(__SSE2__)
  // Place i passes when its first byte and its last (i + m - 1) both equal
  // the text's with the case bit set: one test per byte for sixteen places.
  const __m128i case_bit = _mm_set1_epi8(0x20);
  const __m128i first = _mm_set1_epi8(static_cast<char>(needle_.front() | 0x20));
  const __m128i last = _mm_set1_epi8(static_cast<char>(needle_.back() | 0x20));
  for (; i + m - 1 + 16 <= size; i += 16) {
    auto bytes_at = [&](size_t at) {
      return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + at)), case_bit);
    };
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(bytes_at(i), first),
                                       _mm_cmpeq_epi8(bytes_at(i + m - 1), last));
    for (auto passed = static_cast<unsigned>(_mm_movemask_epi8(both)); passed != 0;
         passed &= passed - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(passed));
      if (matches_at(window + at)) return at;
    }
  }
#endif
  // The places left (all of them without the vector instructions).
  for (; i + m <= size; ++i)
    if (matches_at(window + i)) return i;
  return std::string_view::npos;
}

bool WindowSearch::matches_at(const char* at) const {
  for (size_t i = needle_.size(); i-- > 0;)
    if (ascii_upper(at[i]) != needle_[i]) return false;
  return true;
}

WindowReader::WindowReader(ManualFile& manual, size_t block_bytes)
    : manual_(manual), position_(manual.position()), block_(std::max<size_t>(block_bytes, 1)) {}

WindowReader::~WindowReader() { manual_.seek(position_); }

int64_t WindowReader::read(char* buffer, int64_t count) {
  count = std::min<int64_t>(count, static_cast<int64_t>(block_.size()));
  if (count <= 0 || position_ < 0) return 0;  // before the start of the file: nothing
  const int64_t offset = position_ - block_at_;
  const bool covered =
      block_size_ >= 0 && offset >= 0 &&
      (offset + count <= block_size_ || (block_ends_file_ && offset <= block_size_));
  int64_t from = offset;
  if (!covered) {
    manual_.seek(position_);
    block_at_ = position_;
    block_size_ = manual_.read(block_.data(), static_cast<int64_t>(block_.size()));
    block_ends_file_ = block_size_ < static_cast<int64_t>(block_.size());
    from = 0;
  }
  const int64_t n = std::min(count, block_size_ - from);
  std::memcpy(buffer, block_.data() + from, static_cast<size_t>(n));
  position_ += n;
  return n;
}

std::string_view WindowReader::held() {
  if (position_ < 0) return {};
  const int64_t offset = position_ - block_at_;
  if (block_size_ < 0 || offset < 0 || offset >= block_size_) {
    manual_.seek(position_);
    block_at_ = position_;
    block_size_ = manual_.read(block_.data(), static_cast<int64_t>(block_.size()));
    block_ends_file_ = block_size_ < static_cast<int64_t>(block_.size());
    return std::string_view(block_.data(), static_cast<size_t>(std::max<int64_t>(block_size_, 0)));
  }
  return std::string_view(block_.data() + offset, static_cast<size_t>(block_size_ - offset));
}

int64_t WindowReader::seek(int64_t offset, LowFiles::Origin origin) {
  position_ = origin == LowFiles::from_current ? position_ + offset : offset;
  return position_;
}

namespace {

constexpr int64_t kStep = kWindow - kWindowOverlap;
constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();

// Reads windows from the reader's position on, as
//   n = read(); while (n == kWindow && !found && start of that window < limit)
//     { step back by the overlap; n = read(); }
// does, and returns the last n; buffer holds what that loop's reads leave
// in it. The whole windows the block holds are searched in place, together.
int64_t read_windows(WindowReader& file, const WindowSearch& text, std::string& buffer,
                     int64_t limit) {
  const size_t m = text.size();
  for (;;) {
    const int64_t start = file.seek(0, LowFiles::from_current);
    const std::string_view held = file.held();
    const int64_t whole = held.size() >= static_cast<size_t>(kWindow)
                              ? (static_cast<int64_t>(held.size()) - kWindow) / kStep + 1
                              : 0;
    if (whole == 0) {
      // A window the block does not hold whole: read as it comes.
      const int64_t n = file.read(buffer.data(), kWindow);
      if (n != kWindow || text.in(buffer.data(), buffer.size()) || start >= limit) return n;
      file.seek(-kWindowOverlap, LowFiles::from_current);
      continue;
    }
    // Window j (from start) is read when j is 0 or window j - 1 began before
    // the limit.
    int64_t windows = whole;
    if (limit != kNoLimit)
      windows = start >= limit ? 1 : std::min(whole, 1 + (limit - start + kStep - 1) / kStep);
    const size_t span = static_cast<size_t>(kStep * (windows - 1) + kWindow);
    int64_t stop = windows - 1;
    bool found = false;
    for (size_t from = 0; !found;) {
      const size_t at = text.find(held.data() + from, span - from);
      if (at == std::string_view::npos) break;
      const size_t place = from + at;
      // The first window that holds the text at place whole, if any does
      // (a text longer than the overlap may straddle every window there).
      const int64_t end = static_cast<int64_t>(place + m);
      const int64_t first = end > kWindow ? (end - kWindow + kStep - 1) / kStep : 0;
      if (first * kStep <= static_cast<int64_t>(place)) {
        stop = first;
        found = true;
      }
      from = place + 1;
    }
    std::memcpy(buffer.data(), held.data() + stop * kStep, kWindow);
    const int64_t stop_start = start + stop * kStep;
    file.seek(stop_start + kWindow);
    if (found || stop_start >= limit) return kWindow;
    file.seek(-kWindowOverlap, LowFiles::from_current);
  }
}

}  // namespace

bool search_windows(ManualFile& manual, const WindowSearch& text, int64_t wrap_end, std::string& buffer,
                    size_t block_bytes) {
  WindowReader file(manual, block_bytes);
  auto found = [&] { return text.in(buffer.data(), buffer.size()); };
  // From the reading position to the end.
  read_windows(file, text, buffer, kNoLimit);
  if (found()) return true;
  // From the start up to where reading stood.
  file.seek(0);
  read_windows(file, text, buffer, wrap_end);
  return found();
}

}  // namespace varn
