// Date: a calendar day as the suite's tables and variables hold it.
//
// Stored as a Julian day number (as memory-variable files keep dates); 0 is
// the empty date. Text forms: "MM/DD/YY" on screen (blanks and slashes when
// empty) and "YYYYMMDD" in DBF fields and index keys (8 blanks when empty).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varn {

class Date {
 public:
  Date() = default;
  static Date from_julian(int64_t julian) { Date d; d.julian_ = julian; return d; }
  // Pre: a valid Gregorian date.
  static Date from_ymd(int year, int month, int day);
  // Parses "YYYYMMDD"; blanks give the empty date, anything else nullopt.
  static std::optional<Date> from_dtos(std::string_view text);

  bool empty() const { return julian_ == 0; }
  int64_t julian() const { return julian_; }
  int year() const;
  int month() const;
  int day() const;
  int weekday() const;  // 0 Sunday .. 6 Saturday

  std::string dtos() const;  // "YYYYMMDD" or 8 blanks
  std::string text() const;  // "MM/DD/YY" or "  /  /  "

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;

 private:
  void civil(int& y, int& m, int& d) const;
  int64_t julian_ = 0;
};

int days_in_month(int year, int month);

}  // namespace varn
