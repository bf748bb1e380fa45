#include "platform/db/ntx_key_sorter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/db/key_bytes_order.h"
#include "platform/files/file_io.h"

namespace varn::db {

namespace {

constexpr size_t kReadBuffer = 64 * 1024;
constexpr size_t kNtxMaxRecord = 512;  // a key of at most 330 bytes and its record number

// The spill file's name: a temporary's, which the clean-up of leftovers
// knows, so that the file of a station killed while it sorted is removed.
constexpr std::string_view kSpillPrefix = "KS";
constexpr std::string_view kSpillSuffix = ".$$T";

inline bool bytes_less(const char* a, const char* b, size_t n) { return compare_key_bytes(a, b, n) < 0; }

uint32_t big_endian(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// One spilled run being merged: a window of its records read ahead.
struct RunReader {
  const TempFile* file;
  size_t record_size;
  uint64_t next;  // file offset of the first record not yet buffered
  uint64_t end;
  std::vector<char> buffer;
  size_t pos = 0, filled = 0;

  const char* current() const { return buffer.data() + pos; }
  // Loads the next window; false at the end of the run.
  bool refill(Status& status) {
    pos = 0;
    filled = 0;
    if (next >= end) return false;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - next));
    status = file_io::read_at(file->fd(), buffer.data(), want, next, filled, file->path());
    if (status && filled < want)
      status = Status::io_error(file->path().string(), EIO, "sorted keys cut short", Status::Operation::read);
    if (!status) return false;
    next += filled;
    return true;
  }
  bool advance(Status& status) {
    pos += record_size;
    if (pos < filled) return true;
    return refill(status);
  }
};

}  // namespace

// A run held as fixed-size records of W big-endian words, so that sorting
// compares whole words in place and moves records without an index.
class NtxKeySorter::Run {
 public:
  virtual ~Run() = default;
  virtual size_t size() const = 0;
  virtual bool full() const = 0;
  // Pre: !full(); record points at record_size bytes.
  virtual void add(const char* record) = 0;
  virtual void sort() = 0;
  // Writes record i's record_size bytes. Pre: i < size().
  virtual void get(size_t i, char* record) const = 0;
  virtual void clear() = 0;
};

namespace {

// The word whose bytes in memory are v's, read as a big-endian number (and
// back: the swap is its own inverse).
inline uint64_t to_big(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(v);
  return v;
}

template <int W>
class RunOf final : public NtxKeySorter::Run {
 public:
  RunOf(size_t record_size, size_t run_bytes)
      : record_size_(record_size), capacity_(std::max<size_t>(run_bytes / sizeof(Rec), 2)) {}
  size_t size() const override { return records_.size(); }
  bool full() const override { return records_.size() >= capacity_; }
  void add(const char* record) override {
    if (records_.capacity() == 0) records_.reserve(capacity_);
    Rec r{};
    std::memcpy(r.w, record, record_size_);
    for (int i = 0; i < W; ++i) r.w[i] = to_big(r.w[i]);
    records_.push_back(r);
  }
  void sort() override { radix_sort(records_.data(), records_.data() + records_.size(), 0, 0); }
  void get(size_t i, char* record) const override {
    uint64_t words[W];
    for (int w = 0; w < W; ++w) words[w] = to_big(records_[i].w[w]);
    std::memcpy(record, words, record_size_);
  }
  void clear() override { records_.clear(); }

 private:
  struct Rec {
    uint64_t w[W];
    bool operator<(const Rec& o) const {
      for (int i = 0; i < W; ++i) {
        if (w[i] != o.w[i]) return w[i] < o.w[i];
      }
      return false;
    }
  };
  // The byte at position byte of the record (words hold their bytes in
  // big-endian order, so this is the record's byte as added).
  static unsigned digit(const Rec& r, size_t byte) {
    return static_cast<unsigned>(r.w[byte / 8] >> (56 - 8 * (byte % 8))) & 0xFF;
  }

  // Most significant byte first, in place (American flag sort): index keys
  // share long prefixes (a module name, "PRG"), which std::sort compares
  // again at every step, while here the bytes a whole range shares are
  // skipped in one pass. Small ranges, and deep ones, go to std::sort. Every
  // record is distinct (the record number is part of it), so the order is
  // the one std::sort gives.
  void radix_sort(Rec* begin, Rec* end, size_t byte, int depth) {
    constexpr size_t kSmall = 48;
    constexpr int kDeepest = 48;
    const size_t n = static_cast<size_t>(end - begin);
    if (n < 2 || byte >= record_size_) return;
    if (n < kSmall || depth >= kDeepest) {
      std::sort(begin, end);
      return;
    }
    // Bytes the whole range shares are skipped in one pass: the first
    // bit where any record differs from the first one.
    uint64_t differ = 0;
    int word = static_cast<int>(byte / 8);
    for (; word < W; ++word) {
      const uint64_t mask = word == static_cast<int>(byte / 8) ? ~uint64_t{0} >> (8 * (byte % 8)) : ~uint64_t{0};
      const uint64_t first = begin->w[word];
      for (const Rec* r = begin + 1; r != end; ++r) differ |= r->w[word] ^ first;
      differ &= mask;
      if (differ != 0) break;
    }
    if (differ == 0) return;  // all equal (cannot happen: record numbers differ)
    byte = static_cast<size_t>(word) * 8 + static_cast<size_t>(std::countl_zero(differ)) / 8;
    uint32_t count[256] = {};
    for (const Rec* r = begin; r != end; ++r) ++count[digit(*r, byte)];
    uint32_t head[256], tail[256];
    uint32_t at = 0;
    for (int d = 0; d < 256; ++d) {
      head[d] = at;
      at += count[d];
      tail[d] = at;
    }
    for (unsigned d = 0; d < 256; ++d) {
      while (head[d] < tail[d]) {
        Rec& x = begin[head[d]];
        const unsigned dx = digit(x, byte);
        if (dx == d) ++head[d];
        else std::swap(x, begin[head[dx]++]);
      }
    }
    Rec* p = begin;
    for (int d = 0; d < 256; ++d) {
      if (count[d] > 1) radix_sort(p, p + count[d], byte + 1, depth + 1);
      p += count[d];
    }
  }

  size_t record_size_;
  size_t capacity_;
  std::vector<Rec> records_;
};

// Record sizes go up to 334 bytes; a few word counts cover them, the unused
// tail of the last word staying zero.
std::unique_ptr<NtxKeySorter::Run> make_run(size_t record_size, size_t run_bytes) {
  const size_t words = (record_size + 7) / 8;
  if (words <= 2) return std::make_unique<RunOf<2>>(record_size, run_bytes);
  if (words <= 3) return std::make_unique<RunOf<3>>(record_size, run_bytes);
  if (words <= 4) return std::make_unique<RunOf<4>>(record_size, run_bytes);
  if (words <= 5) return std::make_unique<RunOf<5>>(record_size, run_bytes);
  if (words <= 6) return std::make_unique<RunOf<6>>(record_size, run_bytes);
  if (words <= 8) return std::make_unique<RunOf<8>>(record_size, run_bytes);
  if (words <= 12) return std::make_unique<RunOf<12>>(record_size, run_bytes);
  if (words <= 16) return std::make_unique<RunOf<16>>(record_size, run_bytes);
  if (words <= 24) return std::make_unique<RunOf<24>>(record_size, run_bytes);
  if (words <= 32) return std::make_unique<RunOf<32>>(record_size, run_bytes);
  return std::make_unique<RunOf<42>>(record_size, run_bytes);
}

}  // namespace

NtxKeySorter::NtxKeySorter(int key_size, std::filesystem::path temp_dir, size_t run_bytes)
    : key_size_(key_size),
      record_size_(static_cast<size_t>(key_size) + 4),
      temp_dir_(std::move(temp_dir)),
      run_(make_run(record_size_, run_bytes)) {}

NtxKeySorter::~NtxKeySorter() = default;

Status NtxKeySorter::add(std::string_view key, uint32_t recno) {
  if (run_->full()) {
    Status s = spill();
    if (!s) return s;
  }
  char rec[kNtxMaxRecord];
  std::memcpy(rec, key.data(), static_cast<size_t>(key_size_));
  // Big-endian, so that comparing the record's bytes orders by key, then recno.
  rec[key_size_] = static_cast<char>(recno >> 24);
  rec[key_size_ + 1] = static_cast<char>(recno >> 16);
  rec[key_size_ + 2] = static_cast<char>(recno >> 8);
  rec[key_size_ + 3] = static_cast<char>(recno);
  run_->add(rec);
  ++count_;
  return Status::ok();
}

Status NtxKeySorter::spill() {
  if (!spill_) {
    auto made = TempFile::create(temp_dir_, kSpillPrefix, kSpillSuffix);
    if (!made) return Status::io_error(temp_dir_.string(), made.status().os_error(),
                                       "no room for sorted keys", Status::Operation::create);
    spill_.emplace(std::move(*made));
  }
  run_->sort();
  const uint64_t start = run_ends_.empty() ? 0 : run_ends_.back();
  const size_t n = run_->size();
  const size_t per_write = std::max<size_t>(256 * 1024 / record_size_, 1);
  std::vector<char> out(per_write * record_size_);
  uint64_t at = start * record_size_;
  for (size_t i = 0; i < n;) {
    size_t m = 0;
    for (; m < per_write && i < n; ++m, ++i) run_->get(i, out.data() + m * record_size_);
    Status s = spill_->write_at(std::string_view(out.data(), m * record_size_), at);
    if (!s) return s;
    at += m * record_size_;
  }
  run_ends_.push_back(start + n);
  run_->clear();
  return Status::ok();
}

Status NtxKeySorter::finish() {
  if (!run_ends_.empty() && run_->size() > 0) {
    Status s = spill();
    if (!s) return s;
  }
  if (run_ends_.empty()) {
    run_->sort();
  } else {
    run_.reset();  // everything is on disk: the run's memory goes back
  }
  return Status::ok();
}

Status NtxKeySorter::visit(const Visitor& visitor) {
  if (run_ends_.empty()) {
    char rec[kNtxMaxRecord];
    for (size_t i = 0; i < run_->size(); ++i) {
      run_->get(i, rec);
      Status s = visitor(rec, big_endian(rec + key_size_));
      if (!s) return s;
    }
    return Status::ok();
  }
  std::vector<RunReader> runs;
  runs.reserve(run_ends_.size());
  const size_t window = std::max(kReadBuffer / record_size_, size_t{1}) * record_size_;
  Status status;
  uint64_t start = 0;
  for (uint64_t end : run_ends_) {
    RunReader r{&*spill_, record_size_, start * record_size_, end * record_size_,
                std::vector<char>(window)};
    if (r.refill(status)) runs.push_back(std::move(r));
    if (!status) return status;
    start = end;
  }
  const size_t rs = record_size_;
  auto greater = [&runs, rs](size_t a, size_t b) {
    return bytes_less(runs[b].current(), runs[a].current(), rs);
  };
  std::vector<size_t> heap;
  for (size_t i = 0; i < runs.size(); ++i) heap.push_back(i);
  std::make_heap(heap.begin(), heap.end(), greater);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), greater);
    RunReader& r = runs[heap.back()];
    Status s = visitor(r.current(), big_endian(r.current() + key_size_));
    if (!s) return s;
    if (r.advance(status)) {
      std::push_heap(heap.begin(), heap.end(), greater);
    } else {
      if (!status) return status;
      heap.pop_back();
    }
  }
  return Status::ok();
}

}  // namespace varn::db
