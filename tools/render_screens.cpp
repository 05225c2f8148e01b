// Pictures of the six screens for the README: the setup program runs on the
// scripted PC with the built-in defaults, and each screen is written as an
// SVG picture of its 80 x 25 cells in the colours of a VGA text display at the
// moment the program waits for a key there. Run `make screens` after a change
// to the screens. Usage: render-screens DIRECTORY (writes screen-1.svg ...).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "pc/pc.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"
#include "shell/shell.h"
#include "text/cp437.h"

namespace {

namespace sp = pc::scripted;

constexpr int cell_width = 10;
constexpr int cell_height = 20;
constexpr int baseline = 15;

// The sixteen colours of a VGA text display.
constexpr const char* palette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

std::string directory;
bool written[screen_count] = {};
int failures = 0;

std::string glyph_xml(uint8_t byte) {
  const char32_t c = text::cp437_glyphs[byte];
  switch (c) {
    case U'&':
      return "&amp;";
    case U'<':
      return "&lt;";
    case U'>':
      return "&gt;";
    default:
      break;
  }
  std::string out;
  text::append_utf8(out, c);
  return out;
}

bool blank(uint8_t byte) {
  return byte == ' ' || byte == 0 || byte == 0xFF;
}

// Backgrounds as one rectangle per run of a colour, then the glyphs as one
// text per run of a foreground colour, each glyph placed on its cell.
std::string svg_of_screen() {
  const int width = pc::screen_columns * cell_width;
  const int height = pc::screen_rows * cell_height;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  for (int row = 0; row < pc::screen_rows; ++row) {
    for (int column = 0; column < pc::screen_columns;) {
      const int background = (sp::attr_at(row, column) >> 4) & 7;
      int end = column + 1;
      while (end < pc::screen_columns && ((sp::attr_at(row, end) >> 4) & 7) == background) ++end;
      if (background != 0)
        svg += "<rect x=\"" + std::to_string(column * cell_width) + "\" y=\"" +
               std::to_string(row * cell_height) + "\" width=\"" +
               std::to_string((end - column) * cell_width) + "\" height=\"" +
               std::to_string(cell_height) + "\" fill=\"" + palette[background] + "\"/>\n";
      column = end;
    }
  }
  const pc::CursorState& cursor = pc::cursor();
  if ((cursor.start_line & 0x20) == 0 && cursor.start_line <= cursor.end_line &&
      cursor.row < pc::screen_rows && cursor.column < pc::screen_columns) {
    const int top = cursor.row * cell_height + (cursor.start_line & 7) * cell_height / 8;
    const int lines = ((cursor.end_line & 7) - (cursor.start_line & 7) + 1) * cell_height / 8;
    const int foreground = sp::attr_at(cursor.row, cursor.column) & 15;
    svg += "<rect x=\"" + std::to_string(cursor.column * cell_width) + "\" y=\"" +
           std::to_string(top) + "\" width=\"" + std::to_string(cell_width) + "\" height=\"" +
           std::to_string(lines) + "\" fill=\"" + palette[foreground] + "\"/>\n";
  }
  svg += "<g font-family=\"'DejaVu Sans Mono', Consolas, Menlo, monospace\" font-size=\"16\">\n";
  for (int row = 0; row < pc::screen_rows; ++row) {
    for (int column = 0; column < pc::screen_columns;) {
      if (blank(sp::char_at(row, column))) {
        ++column;
        continue;
      }
      const int foreground = sp::attr_at(row, column) & 15;
      std::string xs;
      std::string glyphs;
      for (; column < pc::screen_columns && !blank(sp::char_at(row, column)) &&
             (sp::attr_at(row, column) & 15) == foreground;
           ++column) {
        if (!xs.empty()) xs += ' ';
        xs += std::to_string(column * cell_width);
        glyphs += glyph_xml(sp::char_at(row, column));
      }
      svg += "<text x=\"" + xs + "\" y=\"" + std::to_string(row * cell_height + baseline) +
             "\" fill=\"" + palette[foreground] + "\">" + glyphs + "</text>\n";
    }
  }
  return svg + "</g>\n</svg>\n";
}

// The screen on display, by its title on row 0; -1 for anything else (the
// title screen, a question).
int screen_shown() {
  const std::string row = sp::row_text(0);
  for (int s = 0; s < screen_count; ++s) {
    const size_t length = std::strlen(screen_titles[s]);
    const size_t start = 40 - length / 2;
    if (row.compare(start, length, screen_titles[s]) == 0) return s;
  }
  return -1;
}

// At every wait for a key: the first wait on each screen is its picture.
void take_picture() {
  const int s = screen_shown();
  if (s < 0 || written[s]) return;
  written[s] = true;
  const std::string path = directory + "/screen-" + std::to_string(s + 1) + ".svg";
  const std::string svg = svg_of_screen();
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(svg.data(), 1, svg.size(), out) != svg.size() ||
      std::fclose(out) != 0) {
    std::perror(path.c_str());
    ++failures;
    return;
  }
  std::printf("%s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render-screens DIRECTORY\n");
    return 2;
  }
  char* absolute = ::realpath(argv[1], nullptr);
  if (absolute == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  directory = absolute;
  std::free(absolute);

  // The program reads "OV5.PRO" from where it runs; an empty directory gives
  // the built-in defaults.
  char empty[] = "/tmp/ov5-screens-XXXXXX";
  if (::mkdtemp(empty) == nullptr || ::chdir(empty) != 0) {
    std::perror("temporary directory");
    return 1;
  }

  sp::start();
  sp::set_key_hook(take_picture);
  // Past the title, to the next screen five times, then leave without saving.
  sp::push_keys({KeyEnter, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyEsc, KeyY});
  char name[] = "ov5setup";
  char* program_argv[] = {name, nullptr};
  run(1, program_argv);

  if (::chdir("/") != 0 || ::rmdir(empty) != 0) std::perror(empty);
  for (int s = 0; s < screen_count; ++s)
    if (!written[s]) {
      std::fprintf(stderr, "render-screens: screen %d was never shown\n", s + 1);
      ++failures;
    }
  return failures == 0 ? 0 : 1;
}
