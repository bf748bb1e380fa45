/*
 * Picks the text by the variant's index, so the cases must follow the order of the types in Value.
 */
#include "platform/values/value.h"

#include <cstdio>

namespace varn {

std::string display_text(const Value& v) {
  switch (v.index()) {
    case 1: return std::get<std::string>(v);
    case 2: {
      char buf[64];
      // Ten significant digits: 12345678901 shows as 1.23456789e+10.
      std::snprintf(buf, sizeof buf, "%.10g", std::get<double>(v));
      return buf;
    }
    case 3: return std::get<Date>(v).text();
    case 4: return std::get<bool>(v) ? ".T." : ".F.";
    default: return "NIL";
  }
}

}  // namespace varn
