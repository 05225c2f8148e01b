// Every setting's number by the name of the profile field that stores it,
// for the code whose behaviour is chosen by the setting's number: a case
// reads `setting::negative_brackets`, not 57. The numbers are the
// catalogue's rows; a test holds each name to its row's field.
#pragma once

#include <cstdint>

namespace setting {

enum Number : int16_t {
  // Screen 0: general defaults
  sound,
  display_speed,
  snow_check,
  border_type,
  auto_enter,
  pad_char,
  date_format,
  money_sign,
  block_exit_key,
  equal_search,
  auto_fast_index,
  check_printer,
  file_locking,
  modem_port,
  long_distance_1,
  modem_init,
  modem_predial,
  modem_hangup,
  // Screen 1: colours
  monitor_type,
  color_general,
  color_general_hi,
  color_main_menu,
  color_main_menu_hi,
  color_sub_menu,
  color_sub_menu_hi,
  color_input,
  color_field,
  color_error,
  color_title,
  color_plus,
  color_help,
  color_help_hi,
  color_exit,
  color_shadow,
  // Screen 2: data entry
  data_drive,
  data_path,
  startup_database,
  clear_buffer_every,
  report_disk_space,
  // Screen 3: labels
  labels_across,
  label_vertical_spacing,
  label_lines,
  label_horizontal_spacing,
  label_line_chars,
  label_tab,
  labels_per_record,
  label_remove_blanks,
  // Screen 4: printing and reports
  subtotal_single,
  use_linefeeds,
  use_formfeeds,
  page_width,
  report_left_margin,
  page_length,
  lines_per_page,
  report_top_margin,
  zeros_as_blanks,
  parenthesize_negatives,
  negative_brackets,
  use_commas,
  title_position,
  heading_position,
  footer_position,
  report_remove_blanks,
  report_pause,
  report_output,
  // Screen 5: form letters
  letter_text_width,
  letter_paper_length,
  letter_text_lines,
  letter_top_margin,
  letter_left_margin,
  letter_formfeeds,
  letter_pause,
  letter_output,
};

}  // namespace setting
