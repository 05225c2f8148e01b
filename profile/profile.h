// The profile: every value that Orvanta reads at its start-up and that this
// program edits, with the built-in defaults it holds before any file is read.
// One instance, reached by field name from everywhere; no accessors.
#pragma once

#include <cstdint>

// The characters and codes that the file holds and the screens offer for
// them, in the order of the settings' option lists.
inline constexpr int16_t dollar_sign = '$';
inline constexpr int16_t pound_sign = 156;  // "£" in code page 437
inline constexpr int16_t yen_sign = 157;    // "¥"
inline constexpr char opening_brackets[] = "(<[";
inline constexpr char closing_brackets[] = ")>]";
// The eleven characters a pad character may be, zero-terminated.
inline constexpr char pad_characters[12] = {'_',          '*',          '-',          '.',
                                            '\xAF' /*»*/, '\xB0' /*░*/, '\xB1' /*▒*/, '\xB2' /*▓*/,
                                            '\xF0' /*≡*/, '\xF9' /*∙*/, '\xFE' /*■*/, 0};

struct NegativeBrackets {
  int16_t opening = '(';
  int16_t closing = ')';
};

// Fields in setting order. Numbers, characters (low byte a CP437 code, high
// byte 0) and colours (a text attribute) are signed 16-bit; texts hold their
// text and a zero byte within the array.
struct Profile {
  int16_t sound = 1;
  int16_t display_speed = 1;
  int16_t snow_check = 0;
  int16_t border_type = 3;
  int16_t auto_enter = 0;
  int16_t pad_char = 95;  // "_"
  int16_t date_format = 0;
  int16_t money_sign = 36;  // "$"
  int16_t block_exit_key = 1;
  int16_t equal_search = 1;
  int16_t auto_fast_index = 0;
  int16_t check_printer = 0;
  int16_t file_locking = 0;
  int16_t modem_port = 0;
  int16_t long_distance_1 = 1;
  char modem_init[61] = "";
  char modem_predial[61] = "ATDT";
  char modem_hangup[61] = "ATH0";
  int16_t monitor_type = 0;  // 0 colour, 1 monochrome
  int16_t color_general = 0x17;
  int16_t color_general_hi = 0x1E;
  int16_t color_main_menu = 0x74;
  int16_t color_main_menu_hi = 0x70;
  int16_t color_sub_menu = 0x04;
  int16_t color_sub_menu_hi = 0x07;
  int16_t color_input = 0x0E;
  int16_t color_field = 0x1E;
  int16_t color_error = 0x47;
  int16_t color_title = 0x07;
  int16_t color_plus = 0x07;
  int16_t color_help = 0x34;
  int16_t color_help_hi = 0x30;
  int16_t color_exit = 0x17;
  int16_t color_shadow = 0x08;
  char data_drive[3] = "  ";
  char data_path[65] = "                                                                ";
  char startup_database[9] = "        ";
  int16_t clear_buffer_every = 5;
  int16_t report_disk_space = 1;
  int16_t labels_across = 1;
  int16_t label_vertical_spacing = 6;
  int16_t label_lines = 5;
  int16_t label_horizontal_spacing = 36;
  int16_t label_line_chars = 34;
  int16_t label_tab = 1;
  int16_t labels_per_record = 1;
  int16_t label_remove_blanks = 1;
  int16_t subtotal_single = 0;
  int16_t use_linefeeds = 1;
  int16_t use_formfeeds = 0;
  int16_t page_width = 74;
  int16_t report_left_margin = 5;
  int16_t page_length = 66;
  int16_t lines_per_page = 58;
  int16_t report_top_margin = 0;
  int16_t zeros_as_blanks = 1;
  int16_t parenthesize_negatives = 0;
  NegativeBrackets negative_brackets;
  int16_t use_commas = 1;
  int16_t title_position = 2;
  int16_t heading_position = 2;
  int16_t footer_position = 2;
  int16_t report_remove_blanks = 1;
  int16_t report_pause = 0;
  int16_t report_output = 0;
  int16_t letter_text_width = 70;
  int16_t letter_paper_length = 66;
  int16_t letter_text_lines = 58;
  int16_t letter_top_margin = 0;
  int16_t letter_left_margin = 5;
  int16_t letter_formfeeds = 0;
  int16_t letter_pause = 0;
  int16_t letter_output = 0;
};

extern Profile profile;

// The monochrome colour set, with border_type 0 and monitor_type 1; the
// reader applies it when a profile's monitor_type reads as 1.
void set_mono_colors();
