// The benchmarks' data: a password table of n records (the eight fields of
// suite/password_table.h: 290-byte header, 130-byte records), written by the
// tests' DBF writer. NAME runs "USER 0000001" ... with one record named
// MASTER, the last. Files are kept under the build directory and made once
// per size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/values/date.h"
#include "support/dbf_bytes.h"
#include "support/password_fields.h"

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

// The table's file (PASS<n>.DBF in the bench data directory), made when
// missing.
inline std::filesystem::path password_table(uint32_t n) {
  const std::filesystem::path file = bench_data_dir() / ("PASS" + std::to_string(n) + ".DBF");
  const uint64_t size = 290 + 130ull * n + 1;
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) == size) return file;

  const std::string temp = file.string() + ".tmp";
  testing::DbfFileWriter out(temp, testing::password_fields(), n, Date::from_ymd(2026, 12, 20));
  char rec[130];
  for (uint32_t r = 1; r <= n; ++r) {
    std::memset(rec, ' ', sizeof rec);
    char name[32];
    const int len = r == n ? std::snprintf(name, sizeof name, "MASTER")
                           : std::snprintf(name, sizeof name, "USER %07u", r);
    std::memcpy(rec + 1, name, static_cast<size_t>(len));
    std::memcpy(rec + 31, "ABCDEFG", 7);
    std::memcpy(rec + 38, "2026122020261220", 16);
    std::memcpy(rec + 54, "10:30:00VARNPOS ", 16);
    std::memcpy(rec + 90, "A BENCHMARK RECORD", 18);
    out.add(std::string_view(rec, sizeof rec));
  }
  if (!out.finish()) return {};
  std::filesystem::rename(temp, file, ec);
  return ec ? std::filesystem::path() : file;
}

}  // namespace varn::bench
