#include "platform/terminal/display.h"

namespace varn {

void Display::present() {
  if (screen_.generation() == shown_generation_) return;
  terminal_.present(screen_);
  shown_generation_ = screen_.generation();
  last_present_ = clock_.now();
  ++presents_;
}

void Display::changed() {
  // Called after every screen change, so it must cost next to nothing: the
  // clock is read only every 64th change. A screen that changes faster than
  // that is shown once per frame; one that changes rarely is shown at the
  // next wait, which presents anyway.
  if ((++calls_ & 63u) != 0) return;
  if (clock_.now() - last_present_ < kFrame) return;
  present();
}

}  // namespace varn
