// Every byte goes into the key decoder; a 0xFF byte after the first also
// lets the input go quiet as long as the decoder waits (the escape delay, or
// a paste's quiet limit; 0xFF is never valid UTF-8,
// so it stands in for a pause without hiding other input).
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varn::KeyDecoder decoder;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i > 0) {
      decoder.timeout(decoder.quiet_limit());
      if (decoder.pending()) std::abort();
    } else {
      decoder.feed(data[i]);
    }
    while (decoder.next()) {
    }
  }
  decoder.timeout(decoder.quiet_limit());
  if (decoder.pending()) std::abort();
  while (decoder.next()) {
  }
  return 0;
}
