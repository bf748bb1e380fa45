#include "screen_layout/colour_setup.h"

#include "platform/errors/routine_stack.h"
#include "suite/colour_file.h"

namespace varn {

ColourVariables colour_table() {
  ColourVariables c;
  c.INVERSE = "W+/R,n/w,n/w,,n/w";
  c.BINVERSE = "W+*/R,n/w,n/w,,n/w";
  c.BINVERSE2 = "W+*/B,n/w,n/w,,n/w";
  c.INVERSE1 = "N/R,n/w,n/w,,n/w";
  c.INVERSE2 = "W+/B,n/w,n/w,,n/w";
  c.YELLOW = "RG+/n,n/w,n/w,,n/w";
  c.CYAN = "BG+/n,n/w,n/w,,n/w";
  c.RED = "R+/n,n/W,n/w,,n/w";
  c.BLUE = "B+/n,n/w,n/w,,n/w";
  c.WHITE = "W+/n,n/w,n/w,,n/w";
  c.RBLINK = "R+*/n,n/w,n/w,,n/w";
  c.WBLINK = "W+*/n,n/w,n/w,,n/w";
  c.MBLINK = "BR+*/n,n/w,n/w,,n/w";
  c.GBLINK = "G+*/n,n/w,n/w,,n/w";
  c.YBLINK = "RG+*/n,n/w,n/w,,n/w";
  c.CBLINK = "BG+*/n,n/w,n/w,,n/w";
  c.GREEN = "G+/n,n/w,n/w,,n/w";
  c.MAGENTA = "BR+/n,n/w,n/w,,n/w";
  return c;
}

ColourVariables monochrome_table() {
  ColourVariables c;
  c.INVERSE = "N/W,N/W,,,";
  c.BINVERSE = "N*/W,N/W,,,";
  c.BINVERSE2 = "N*/W,N/W,,,";
  c.INVERSE1 = "N/W,N/W,,,";
  c.INVERSE2 = "N/W,N/W,,,";
  c.YELLOW = "W/N,N/W,,,";
  c.CYAN = "W/N,N/W,,,";
  c.RED = "W/N,N/W,,,";
  c.BLUE = "W/N,N/W,,,";
  c.WHITE = "W/N,N/W,,,";
  c.RBLINK = "W*/N,N/W,,,";
  c.WBLINK = "W*/N,N/W,,,";
  c.MBLINK = "W*/N,N/W,,,";
  c.GBLINK = "W*/N,N/W,,,";
  c.YBLINK = "W*/N,N/W,,,";
  c.CBLINK = "W*/N,N/W,,,";
  c.GREEN = "W/N,N/W,,,";
  c.MAGENTA = "W/N,N/W,,,";
  return c;
}

namespace {

// One field of the colour file's current record as a colour specification.
// The file may have been refused (held exclusively by another station, the
// open skipped by the error procedure): then the field names nothing, as an
// unknown name does, and that is an "undefined identifier" error.
std::string colour_field(Platform& p, const std::string& field) {
  while (!p.tables.used()) {
    if (!p.errors.raise(RuntimeError::undefined_identifier(field)).retries()) return {};
  }
  Value v = p.tables.get(field);
  // A field of another type than text gives no colours of its own: the
  // variable stays blank and shows the default colours.
  return is_text(v) ? std::get<std::string>(v) : std::string();
}

}  // namespace

void load_colours(Platform& p, Theme& theme) {
  Routine routine(p.routines, "COLORSET");
  if (p.paths.exists(kColourFileName)) {
    p.tables.select(10);
    p.tables.use_for_reading(kColourFileName);
    for (const auto& v : kColourVariableNames) {
      theme.colours.*v.member = colour_field(p, colour_field_name(v.name));
    }
    p.tables.close();
    p.tables.select(1);
    return;
  }
  theme.colours = p.screen.monochrome() ? monochrome_table() : colour_table();
}

}  // namespace varn
