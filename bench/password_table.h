// The benchmarks' data: a password table of n records (the eight fields,
// 290-byte header, 130-byte records), written straight in the stored
// format. NAME runs "USER 0000001" ... with one record named MASTER, the
// last. Files are kept under the build directory and made once per size.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace varn::bench {

// Builds DBF tables on disk and reuses them by size. password_table looks in the directory made
// here and returns a file whose length already matches; otherwise it assembles the header in
// memory with the little-endian put helpers, writes the records in blocks to a temporary file and
// renames that into place. An empty path tells the caller that opening, writing or renaming
// failed.
inline std::filesystem::path bench_data_dir() {
  std::filesystem::path dir = std::filesystem::path(VARN_BINARY_DIR) / "bench-data";
  std::filesystem::create_directories(dir);
  return dir;
}

inline void put_u16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
inline void put_u32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The table's file (PASS<n>.DBF in the bench data directory), made when
// missing.
inline std::filesystem::path password_table(uint32_t n) {
  const std::filesystem::path file = bench_data_dir() / ("PASS" + std::to_string(n) + ".DBF");
  // Header, records and one end mark: n = 1000 gives 290 + 130000 + 1 = 130291. The ull factor
  // keeps the product in 64 bits.
  const uint64_t size = 290 + 130ull * n + 1;
  std::error_code ec;
  // Only the length is compared, so a file with other contents but the same length is reused.
  if (std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) == size) return file;

  std::string header(290, '\0');
  header[0] = 0x03;
  header[1] = static_cast<char>(126);
  header[2] = 12;
  header[3] = 20;
  put_u32(&header[4], n);
  put_u16(&header[8], 290);
  put_u16(&header[10], 130);
  struct F {
    const char* name;
    char type;
    int len;
  } fields[] = {{"NAME", 'C', 30},    {"PASSWORD", 'C', 7}, {"DATE", 'D', 8},
                {"LASTDATE", 'D', 8}, {"LASTTIME", 'C', 8}, {"PROGRAM", 'C', 8},
                {"EXCLUDE", 'C', 20}, {"COMMENT", 'C', 40}};
  for (int i = 0; i < 8; ++i) {
    char* d = &header[32 + 32 * i];
    // Copied without a terminator; the zeroed header pads the name.
    std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
    d[11] = fields[i].type;
    d[16] = static_cast<char>(fields[i].len);
  }
  // Eight 32-byte descriptors after the first 32 bytes end at 288.
  header[288] = 0x0D;

  const std::string temp = file.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return {};
  bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  constexpr uint32_t kPerWrite = 8192;
  std::string block;
  block.reserve(130ull * kPerWrite + 1);
  for (uint32_t r = 1; r <= n && ok; ++r) {
    char rec[131];
    // Blanks the delete flag at offset 0 and whatever the copies below leave unfilled, such as
    // EXCLUDE.
    std::memset(rec, ' ', 130);
    char name[32];
    const int len = r == n ? std::snprintf(name, sizeof name, "MASTER")
                           : std::snprintf(name, sizeof name, "USER %07u", r);
    std::memcpy(rec + 1, name, static_cast<size_t>(len));
    std::memcpy(rec + 31, "ABCDEFG", 7);
    // Fills DATE and LASTDATE together: 1 + 30 + 7 = 38.
    std::memcpy(rec + 38, "2026122020261220", 16);
    std::memcpy(rec + 54, "10:30:00VARNPOS ", 16);
    std::memcpy(rec + 90, "A BENCHMARK RECORD", 18);
    block.append(rec, 130);
    if (r % kPerWrite == 0 || r == n) {
      if (r == n) block.push_back('\x1A');
      ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
      block.clear();
    }
  }
  // With no records the loop never runs, so the end mark is written here.
  if (n == 0 && ok) ok = ::write(fd, "\x1A", 1) == 1;
  ::close(fd);
  if (!ok) return {};
  // Renaming last keeps a partly written table from appearing under the final name.
  std::filesystem::rename(temp, file, ec);
  return ec ? std::filesystem::path() : file;
}

}  // namespace varn::bench
