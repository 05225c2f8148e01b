// Fills the settings into ov5pro's bash completion (completion.bash): the
// field names, and for each setting chosen from a list its option texts, for
// each colour setting every colour pair, all as ov5pro set takes them. Run
// by the build: completion-settings TEMPLATE OUTPUT.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ov5pro/encoding.h"
#include "settings/catalogue.h"
#include "settings/setting_rules.h"

namespace {

// A text in single quotes for bash, a quote inside as '\''.
std::string single_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The option texts NAME= takes for a setting chosen from a list, as the
// page shows them; none for any other.
std::vector<std::string> values_of(int16_t setting) {
  std::vector<std::string> values;
  if (setting_way(setting) == SettingWay::List) {
    OptionSlot yes_no[3];
    const OptionSlot* list = setting_options(setting, yes_no);
    for (int16_t i = 0; list[i][0] != 0; ++i)
      values.push_back(ov5pro::utf8_from_cp437(ov5pro::trim_trailing_spaces(list[i])));
  }
  return values;
}

// Every colour pair, for every colour setting alike.
std::string colour_pairs() {
  std::string text = "_ov5pro_colours=(";
  for (int16_t background = 0; background < 8; ++background)
    for (int16_t foreground = 0; foreground < 16; ++foreground)
      text += (background + foreground == 0 ? "'" : " '") + std::string(color_names[foreground]) +
              " ON " + color_names[background] + "'";
  return text + ")\n";
}

std::string settings_part() {
  std::string text = "_ov5pro_fields=(";
  for (int16_t n = 0; n < setting_count; ++n)
    text += (n == 0 ? "" : " ") + std::string(setting_field_name(n));
  text += ")\n" + colour_pairs();
  text += "\n# The texts NAME= takes, one a line, for a field name or a setting number.\n";
  text += "_ov5pro_values() {\n  case $1 in\n";
  std::string colours;
  for (int16_t n = 0; n < setting_count; ++n) {
    if (setting_way(n) == SettingWay::Colour) {
      colours += (colours.empty() ? "" : " | ") + std::string(setting_field_name(n)) + " | " +
                 std::to_string(n);
      continue;
    }
    const std::vector<std::string> values = values_of(n);
    if (values.empty()) continue;
    text += "    " + std::string(setting_field_name(n)) + " | " + std::to_string(n) +
            ")\n      printf '%s\\n'";
    for (const std::string& v : values) text += " " + single_quoted(v);
    text += "\n      ;;\n";
  }
  text += "    " + colours + ")\n      printf '%s\\n' \"${_ov5pro_colours[@]}\"\n      ;;\n";
  return text + "  esac\n}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: completion-settings TEMPLATE OUTPUT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream source;
  source << in.rdbuf();
  std::string text = source.str();
  const std::string mark = "# @SETTINGS@";
  const size_t at = text.find(mark);
  if (!in || at == std::string::npos) {
    std::fprintf(stderr, "completion-settings: %s: no line \"%s\"\n", argv[1], mark.c_str());
    return 1;
  }
  text.replace(at, mark.size(), settings_part());
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "completion-settings: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
