// LOGO: the opening screen, played once at start-up: the product page
// scrolled into a framed box line by line, a wait of up to a second, the
// caption page scrolled in over it (its lower rows blank), then two columns of module names scrolled in with a short wait per step. Keys
// typed while it plays are discarded, except one that ends a wait, which
// that wait consumes. It leaves the colour "W/N", row 24 clear and the
// cursor on.
#pragma once

#include <array>
#include <string>

#include "platform/platform.h"

namespace varn {

// The product page: 16 lines of code page 437, each written at column 2.
const std::array<std::string, 16>& logo_page();

// The caption page scrolled in after the product page: the program's title
// and purpose on its upper lines; lines 10 to 16 (rows 14 to 20, where the
// module columns scroll in) are blank.
const std::array<std::string, 16>& logo_caption_page();

void play_logo(Platform& platform);

}  // namespace varn
