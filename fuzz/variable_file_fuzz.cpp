// Memory-variable files from anywhere: decoding never crashes, and whatever
// decodes is written back and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/files/variable_file.h"

namespace {

bool same(const varn::Value& a, const varn::Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    return std::memcmp(x, &y, sizeof y) == 0;  // NaN too
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto first = varn::decode_variables({data, size});
  if (!first) return 0;
  const auto again = varn::decode_variables(varn::encode_variables(*first));
  if (!again || again->size() != first->size()) std::abort();
  for (size_t i = 0; i < first->size(); ++i) {
    const auto& a = (*first)[i];
    const auto& b = (*again)[i];
    if (a.name != b.name || a.type != b.type || !same(a.value, b.value) || a.width != b.width ||
        a.decimals != b.decimals)
      std::abort();
  }
  return 0;
}
