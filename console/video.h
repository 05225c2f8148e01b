// The output half of the console: cells into text video memory by the
// display method, blanking and clearing through the video BIOS, and the
// hardware cursor's place and shape.
#pragma once

#include <cstdint>

using TextAttribute = uint8_t;

// The setup program's own attributes, whatever colours the profile holds.
inline constexpr TextAttribute plain_attribute = 7;      // text, setting titles, key line
inline constexpr TextAttribute bright_attribute = 15;    // screen title, values, prompt row
inline constexpr TextAttribute inverse_attribute = 112;  // help box, questions

enum DisplayMethod : int16_t { Direct = 0, SnowSafe = 1, Bios = 2 };

enum CursorShape : int16_t { Underline = 1, Block = 2, TopBar = 3, Hidden = 4 };

// Where the console writes and whose retrace it waits for. The addresses
// are the PC's, named in its header, which not every layer that includes
// this one may see; so the power-on values stand beside the console's code.
struct ConsoleState {
  int16_t display_method;  // nothing in the program changes it
  uint16_t screen_segment;
  uint16_t page_offset;
  uint16_t status_port;  // the colour adapter's status register
};
extern ConsoleState console;
// As the console starts: Direct into the colour adapter's memory, offset 0.
extern const ConsoleState console_at_power_on;

int16_t get_video_mode();
void put_cell(int16_t row, int16_t column, uint8_t character, TextAttribute attribute);
void put_text(int16_t row, int16_t column, const char* text, TextAttribute attribute);
void put_text_n(int16_t row, int16_t column, const char* text, TextAttribute attribute,
                int16_t count);
// A text of at most 80 columns centred on the row (its first column 40 less
// half its length), as the titles, prompts and key lines are.
void put_text_centred(int16_t row, const char* text, TextAttribute attribute);
void fill_blank(int16_t top, int16_t left, int16_t bottom, int16_t right, TextAttribute attribute);
void clear_screen(TextAttribute attribute);
void scroll_window(int16_t lines, int16_t top, int16_t left, int16_t bottom, int16_t right,
                   TextAttribute attribute);
void set_cursor_pos(int16_t row, int16_t column);
int16_t get_cursor_row();
int16_t get_cursor_column();
void set_cursor_shape(int16_t shape);

// n spaces (at most 80) in a static buffer that the next call overwrites.
const char* blanks(int16_t n);
