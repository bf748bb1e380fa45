/*
 * Converts between day numbers and calendar dates in integer arithmetic, and builds the text forms
 * on that. from_ymd and civil undo each other, and the year, month and day getters each run civil
 * afresh. The text forms handle the empty date before they reach civil.
 */
#include "platform/values/date.h"

#include <cstdio>

namespace varn {

// Julian day numbers of the proleptic Gregorian calendar (Fliegel and Van Flandern).
Date Date::from_ymd(int y, int m, int d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day
  // last: 2000-01-01 gives a = 1, yy = 6799, mm = 10 and day number 2451545.
  const int64_t a = (14 - m) / 12;
  const int64_t yy = y + 4800 - a;
  const int64_t mm = m + 12 * a - 3;
  return from_julian(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

// Does not test for the empty date, whose day 0 comes out as 24 November of year -4713.
void Date::civil(int& y, int& m, int& d) const {
  const int64_t a = julian_ + 32044;
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t dd = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * dd / 4;
  const int64_t mm = (5 * e + 2) / 153;
  d = static_cast<int>(e - (153 * mm + 2) / 5 + 1);
  m = static_cast<int>(mm + 3 - 12 * (mm / 10));
  y = static_cast<int>(100 * b + dd - 4800 + mm / 10);
}

int Date::year() const { int y, m, d; civil(y, m, d); return y; }
int Date::month() const { int y, m, d; civil(y, m, d); return m; }
int Date::day() const { int y, m, d; civil(y, m, d); return d; }
int Date::weekday() const { return static_cast<int>((julian_ + 1) % 7); }

std::optional<Date> Date::from_dtos(std::string_view t) {
  if (t.size() != 8) return std::nullopt;
  if (t.find_first_not_of(' ') == std::string_view::npos) return Date{};
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v[i] = t[i] - '0';
  }
  const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  const int m = v[4] * 10 + v[5];
  const int d = v[6] * 10 + v[7];
  // The month is tested first because days_in_month indexes its table with it; "20230229" fails as
  // 29 > 28.
  if (m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return std::nullopt;
  return from_ymd(y, m, d);
}

std::string Date::dtos() const {
  if (empty()) return std::string(8, ' ');
  int y, m, d;
  civil(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m, d);
  return buf;
}

std::string Date::text() const {
  if (empty()) return "  /  /  ";
  int y, m, d;
  civil(y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100);
  return buf;
}

// Pre: month is 1 to 12.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

}  // namespace varn
