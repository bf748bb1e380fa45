#include "platform/db/ntx_key_sorter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace varn::db {

namespace {

constexpr size_t kReadBuffer = 64 * 1024;

// An anonymous file in dir: O_TMPFILE where the file system has it, else a
// named file removed at once. Either way nothing is left behind.
int anonymous_file(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = (dir / "ntxsortXXXXXX").string();
  fd = ::mkstemp(pattern.data());
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

Status write_all(int fd, const char* data, size_t size, off_t at, const std::string& what) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::io_error(what, errno, "write of sorted keys failed");
    }
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return Status::ok();
}

uint32_t big_endian(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// One spilled run being merged: a window of its records read ahead.
struct RunReader {
  int fd;
  size_t record_size;
  off_t next;  // file offset of the first record not yet buffered
  off_t end;
  std::vector<char> buffer;
  size_t pos = 0, filled = 0;

  const char* current() const { return buffer.data() + pos; }
  // Loads the next window; false at the end of the run.
  bool refill(Status& status) {
    pos = 0;
    filled = 0;
    if (next >= end) return false;
    size_t want = std::min<size_t>(buffer.size(), static_cast<size_t>(end - next));
    while (filled < want) {
      ssize_t n = ::pread(fd, buffer.data() + filled, want - filled, next + static_cast<off_t>(filled));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        status = Status::io_error("sorted keys", n < 0 ? errno : EIO, "read of sorted keys failed");
        return false;
      }
      filled += static_cast<size_t>(n);
    }
    next += static_cast<off_t>(filled);
    return true;
  }
  bool advance(Status& status) {
    pos += record_size;
    if (pos < filled) return true;
    return refill(status);
  }
};

}  // namespace

NtxKeySorter::NtxKeySorter(int key_size, std::filesystem::path temp_dir, size_t run_bytes)
    : key_size_(key_size),
      record_size_(static_cast<size_t>(key_size) + 4),
      temp_dir_(std::move(temp_dir)),
      run_records_(std::max<size_t>(run_bytes / (record_size_ + sizeof(uint32_t)), 2)) {}

NtxKeySorter::~NtxKeySorter() {
  if (fd_ >= 0) ::close(fd_);
}

Status NtxKeySorter::add(std::string_view key, uint32_t recno) {
  if (run_.empty()) run_.resize(run_records_ * record_size_);
  if (in_run_ == run_records_) {
    Status s = spill();
    if (!s) return s;
  }
  char* rec = run_.data() + in_run_ * record_size_;
  std::memcpy(rec, key.data(), static_cast<size_t>(key_size_));
  // Big-endian, so that one memcmp over the record orders by key, then recno.
  rec[key_size_] = static_cast<char>(recno >> 24);
  rec[key_size_ + 1] = static_cast<char>(recno >> 16);
  rec[key_size_ + 2] = static_cast<char>(recno >> 8);
  rec[key_size_ + 3] = static_cast<char>(recno);
  ++in_run_;
  ++count_;
  return Status::ok();
}

void NtxKeySorter::sort_run() {
  order_.resize(in_run_);
  for (size_t i = 0; i < in_run_; ++i) order_[i] = static_cast<uint32_t>(i);
  const char* base = run_.data();
  const size_t rs = record_size_;
  std::sort(order_.begin(), order_.end(), [base, rs](uint32_t a, uint32_t b) {
    return std::memcmp(base + a * rs, base + b * rs, rs) < 0;
  });
}

Status NtxKeySorter::spill() {
  if (fd_ < 0) {
    fd_ = anonymous_file(temp_dir_);
    if (fd_ < 0) return Status::io_error(temp_dir_.string(), errno, "no room for sorted keys");
  }
  sort_run();
  uint64_t start = run_ends_.empty() ? 0 : run_ends_.back();
  std::vector<char> out;
  out.reserve(std::min<size_t>(in_run_ * record_size_, 256 * 1024));
  off_t at = static_cast<off_t>(start * record_size_);
  for (size_t i = 0; i < in_run_; ++i) {
    const char* rec = run_.data() + order_[i] * record_size_;
    out.insert(out.end(), rec, rec + record_size_);
    if (out.size() + record_size_ > out.capacity() || i + 1 == in_run_) {
      Status s = write_all(fd_, out.data(), out.size(), at, temp_dir_.string());
      if (!s) return s;
      at += static_cast<off_t>(out.size());
      out.clear();
    }
  }
  run_ends_.push_back(start + in_run_);
  in_run_ = 0;
  return Status::ok();
}

Status NtxKeySorter::finish() {
  if (!run_ends_.empty() && in_run_ > 0) {
    Status s = spill();
    if (!s) return s;
  }
  if (run_ends_.empty()) {
    sort_run();
  } else {
    // Everything is on disk: the run buffer is no longer needed.
    std::vector<char>().swap(run_);
    std::vector<uint32_t>().swap(order_);
  }
  return Status::ok();
}

Status NtxKeySorter::visit(const Visitor& visitor) {
  if (run_ends_.empty()) {
    for (size_t i = 0; i < in_run_; ++i) {
      const char* rec = run_.data() + order_[i] * record_size_;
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
    RunReader r{fd_, record_size_, static_cast<off_t>(start * record_size_),
                static_cast<off_t>(end * record_size_), std::vector<char>(window)};
    if (r.refill(status)) runs.push_back(std::move(r));
    if (!status) return status;
    start = end;
  }
  const size_t rs = record_size_;
  auto greater = [&runs, rs](size_t a, size_t b) {
    return std::memcmp(runs[a].current(), runs[b].current(), rs) > 0;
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
