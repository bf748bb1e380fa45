// ToneLog: the tone sink of the tests. It keeps every tone, what row 24
// showed when it sounded, and runs a hook at each one (the moment another
// station may act).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/screen/screen_text.h"
#include "platform/tone/tone.h"

namespace varn::testing {

class ToneLog final : public ToneSink {
 public:
  using Tone = RecordingToneSink::Tone;
  void tone(int hz, double ticks) override {
    tones.push_back({hz, ticks});
    if (screen) row24.push_back(row_text(*screen, 24));
    if (on_tone) on_tone(hz);
  }

  std::vector<Tone> tones;
  std::vector<std::string> row24;  // row 24 at each tone, while screen is set
  const Screen* screen = nullptr;  // the screen row 24 is read from, if any
  std::function<void(int hz)> on_tone;
};

}  // namespace varn::testing
