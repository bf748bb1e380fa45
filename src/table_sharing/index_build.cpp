#include "table_sharing/index_build.h"

#include <cmath>
#include <string_view>

#include "platform/errors/arithmetic.h"

namespace varn {

namespace {

constexpr Rect kBox{9, 17, 17, 76};
constexpr Rect kBarFrame{13, 20, 15, 71};
constexpr int kBarRow = 14;
constexpr int kBarColumn = 21;
constexpr int kBarCells = 50;
// The patch: ten zero bytes from the end of the caller's key in the stored
// expression, which starts at this offset of the index file.
constexpr int kExpressionOffset = 22;
constexpr std::string_view kSuffixZeros("\0\0\0\0\0\0\0\0\0\0", 10);

const std::string kBlocks(kBarCells, '\xDB');
const std::string kShades(kBarCells, '\xB2');

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The scale under the bar: "0 ─ 10 ─ 20 ─ ... 90 ─ 100 %".
std::string scale() {
  std::string s;
  for (int n = 0; n <= 100; n += 10) s += std::to_string(n) + (n < 100 ? " \xC4 " : " %");
  return s;
}

// Drawn for every key: a bar that stands already is no change of the screen,
// so a million keys make fifty screen changes. Each change is shown at once
// (one or two cells for the terminal to write): the build does not wait, and
// the box is taken away as soon as it ends, so a bar shown only once a frame
// had passed would never reach a terminal for a quick build (the shaded bar
// of an empty table is drawn once, for the key's size, and gone at once).
void draw_bar(Platform& p) {
  const uint32_t recno = p.tables.recno();
  const uint32_t count = p.tables.reccount();
  std::string_view bar;
  if (recno <= count) {
    // recno * 50 / count rather than recno / count * 50: the same whole part
    // without the rounding of the fraction (58 / 100 * 50 is 28.999...).
    const Value share = divide(p.errors, static_cast<double>(recno) * kBarCells, static_cast<double>(count));
    int cells = is_number(share) ? static_cast<int>(std::floor(std::get<double>(share))) : 0;
    cells = std::max(0, std::min(cells, kBarCells));
    bar = std::string_view(kBlocks).substr(0, static_cast<size_t>(cells));
  } else if (count == 0) {
    bar = kShades;
  }
  const uint64_t before = p.screen.generation();
  p.screen.say(kBarRow, kBarColumn, bar);
  if (p.screen.generation() != before) p.display.present();
}

}  // namespace

std::string record_count_text(uint32_t count) {
  std::string digits = std::to_string(count);
  if (digits.size() > 9) return std::string(11, '*');
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string index_progress_text(Platform& platform) {
  draw_bar(platform);
  return "";
}

double index_progress_number(Platform& platform) {
  draw_bar(platform);
  return 0;
}

void register_index_functions(Platform& platform) {
  platform.tables.register_function("FCINDEX", [&platform] {
    draw_bar(platform);
    return Value(std::string());
  });
  platform.tables.register_function("FNINDEX", [&platform] {
    draw_bar(platform);
    return Value(0.0);
  });
}

bool build_index_with_progress(Platform& p, const Theme& theme, const std::string& table,
                               const std::string& index, const std::string& key) {
  Routine routine(p.routines, "CINDEX");
  register_index_functions(p);

  const Screen::Saved under = p.screen.save(kBox);
  const std::string index_name = index.find('.') == std::string::npos ? index + ".NTX" : index;
  const int64_t patch_at = static_cast<int64_t>(key.size()) + kExpressionOffset;

  std::string suffix;
  switch (p.tables.expression_type(key)) {
    case 'C':
    case 'M': suffix = "+FCINDEX()"; break;
    case 'N': suffix = "+FNINDEX()"; break;
    default: break;
  }

  p.tables.use(table, false);

  theme.colour(theme.colours.BLUE);
  p.screen.clear(kBox);
  p.screen.frame(kBox, FrameStyle::single);
  theme.colour(theme.colours.YELLOW);
  p.screen.say(10, 20, "    Database Name: ");
  p.screen.say(11, 20, "       Index Name: ");
  p.screen.say(12, 20, "Number of Records: ");
  theme.colour(theme.colours.WHITE);
  p.screen.say(10, 39, trimmed(table) + ".DBF");
  p.screen.say(11, 39, trimmed(index_name));
  p.screen.say(12, 39, record_count_text(p.tables.reccount()));

  theme.colour(theme.colours.CYAN);
  p.screen.clear(kBarFrame);
  p.screen.frame(kBarFrame, FrameStyle::single);
  p.screen.say(16, 20, scale());

  theme.colour(theme.colours.RED);
  p.display.present();  // the box stands while the index is built
  // Built only while missing: a station that waited for another's build
  // opens that index, and the patch below writes the same bytes again.
  p.tables.index_on_missing(key + suffix, index_name);
  p.tables.close_indexes();

  bool patched = false;
  const int handle = p.files.open(index_name, LowFiles::read_write);
  if (handle >= 0) {
    p.files.seek(handle, patch_at);
    patched = p.files.write(handle, kSuffixZeros) == static_cast<int64_t>(kSuffixZeros.size());
    p.files.close(handle);
  }

  p.screen.restore(under);
  return patched;
}

}  // namespace varn
