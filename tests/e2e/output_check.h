// A check of what a program sent its terminal: text and well-formed control
// sequences of the kinds a curses program sends (CSI, character set
// designations, the short ESC commands), and nothing else. A C0 or C1
// control in the text, DEL, malformed UTF-8, or a string sequence (OSC, DCS,
// APC, PM, SOS: titles, clipboard, colour palettes) other than the question
// for the cursor style is reported: such bytes can only have come from
// data, never from the terminal description.
#pragma once

#include <string>
#include <string_view>

namespace e2e {

// An empty string when the output is clean, else where and what the first
// offending byte is.
std::string find_stray_control(std::string_view output);

}  // namespace e2e
