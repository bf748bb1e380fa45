/*
 * Wires the services together by reference and by callbacks that capture this, which is why the
 * class cannot be copied.
 */
#include "platform/platform.h"

namespace varn {

// Members initialise in the header's declaration order, so settings must stay declared before
// paths and printer, which read it because s is already moved from.
Platform::Platform(Terminal& term, Clock& clk, ToneSink& tones, Settings s)
    : settings(std::move(s)),
      terminal(term),
      clock(clk),
      errors(routines),
      display(screen, terminal, clock),
      keyboard(terminal, clock, [this] { display.present(); }),
      tone(tones, clock, [this] { display.present(); }),
      paths(settings.drive, settings.drive_letters),
      files(paths),
      tables(paths, errors, clock),
      printer(settings.printer, paths, errors) {
  screen.set_observer([this] { display.changed(); });
  screen.set_bell([this] { terminal.bell(); });
  // The terminal is asked only under automatic; on forces monochrome even on a colour display.
  bool mono = settings.monochrome == Settings::Monochrome::on ||
              (settings.monochrome == Settings::Monochrome::automatic && !terminal.colour_display());
  screen.set_monochrome(mono);
}

}  // namespace varn
