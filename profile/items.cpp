// The item table: one row per read or write of the file, in file order,
// laid end to end from the header on, and the version tags.
#include "profile/items.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Taking the member pointer as a template argument gives each field its own plain function. The
// table can then hold it as an ordinary function pointer and stay a compile-time constant. The
// int16_t& result also binds only to an int16_t member, so a field of another width does not
// compile here.
template <auto Member>
int16_t& number_in(Profile& p) {
  return p.*Member;
}
// The same access for a const Profile. The call operators of NumberAccess pick this one by the
// constness of the profile they are given, so code that only reads needs no cast.
template <auto Member>
const int16_t& number_of(const Profile& p) {
  return p.*Member;
}
// Both directions are made from one Member, so a row cannot read one field and change another. The
// rows name it as field<&P::sound>.
template <auto Member>
constexpr NumberAccess field{&number_in<Member>, &number_of<Member>};

// The member is a char array and decays to a pointer here, which loses its length. That is why
// text_row works out the capacity on its own and keeps it in the row's size.
template <auto Member>
char* text_in(Profile& p) {
  return p.*Member;
}
template <auto Member>
const char* text_of(const Profile& p) {
  return p.*Member;
}
template <auto Member>
constexpr TextAccess text{&text_in<Member>, &text_of<Member>};

// The two halves of negative_brackets, one row each.
template <auto Half>
int16_t& half_in(Profile& p) {
  return p.negative_brackets.*Half;
}
// A pointer to a member of NegativeBrackets cannot be applied to a Profile directly, so these two
// go through negative_brackets first. This is why the halves need bracket and cannot use field.
template <auto Half>
const int16_t& half_of(const Profile& p) {
  return p.negative_brackets.*Half;
}
template <auto Half>
constexpr NumberAccess bracket{&half_in<Half>, &half_of<Half>};
// Rows are written without their offsets; with_offsets lays them end to end.
constexpr ProfileRow number(int16_t item, const char* name, NumberAccess access, ItemCheck check,
                            int16_t low = 0, int16_t high = 0, int16_t fallback = 0) {
  // The initializer is positional and must follow the member order of ProfileRow. The 0 after the
  // name is the offset that with_offsets fills in, and 2 is the size of an int16_t. The text
  // accessor stays empty, so code that walks the table has to test an accessor before calling it.
  return ProfileRow{item, name, 0, 2, check, access, {}, low, high, fallback, {}, {}, 0, nullptr};
}

// Both bounds belong to the range. For sound, with 0, 1 and fallback 1, a stored 2 is out of range
// and becomes 1.
constexpr ProfileRow range(int16_t item, const char* name, NumberAccess access, int16_t low,
                           int16_t high, int16_t fallback) {
  return number(item, name, access, ItemCheck::Range, low, high, fallback);
}

// The limit of 127 keeps bit 7 clear. For color_general a stored 0x9F is 159, so it is replaced by
// the fallback 0x1F.
constexpr ProfileRow color(int16_t item, const char* name, NumberAccess access, int16_t fallback) {
  return range(item, name, access, 0, 127, fallback);
}

// The bound goes into adjust and fallback stays 0, because this check falls back on the smaller of
// limit and adjust. For label_lines with a vertical spacing of 6, a stored 9 is cut to 6, and a
// stored 0 lies below low and gives 4, the smaller of 6 and 4.
constexpr ProfileRow capped(int16_t item, const char* name, NumberAccess access, NumberAccess limit,
                            int16_t low, int16_t high, int16_t bound) {
  ProfileRow row = number(item, name, access, ItemCheck::CappedRange, low, high);
  row.limit = limit;
  row.adjust = bound;
  return row;
}

// Two substitutes are kept apart: reset, stored in adjust, for a margin that reaches the limit,
// and fallback for one outside low to high. With a page_width of 74, a report_left_margin of 74 or
// more becomes 5.
constexpr ProfileRow margin(int16_t item, const char* name, NumberAccess access, NumberAccess limit,
                            int16_t reset, int16_t low, int16_t high, int16_t fallback) {
  ProfileRow row = number(item, name, access, ItemCheck::MarginRange, low, high, fallback);
  row.limit = limit;
  row.adjust = reset;
  return row;
}

// With a page_length of 66 and 58 lines_per_page, 8 lines are left over: a margin of 10 becomes 8,
// and one of 66 becomes 0. The lines row must come before this one and be capped by the same
// length, so that the difference is not negative when this check uses it.
constexpr ProfileRow top_margin(int16_t item, const char* name, NumberAccess access,
                                NumberAccess length, NumberAccess lines, int16_t high) {
  ProfileRow row = number(item, name, access, ItemCheck::TopMargin, 0, high, 0);
  row.limit = length;
  row.lines = lines;
  return row;
}

template <auto Member>
constexpr ProfileRow text_row(int16_t item, const char* name, ItemCheck check,
                              const char* replacement = nullptr) {
  // The operand of sizeof is not evaluated, so no Profile is needed, and the result is the whole
  // array in bytes. Changing the length of a text member therefore moves each later row in the
  // file, which the offset assertions below catch.
  constexpr auto capacity = static_cast<uint16_t>(sizeof(std::declval<Profile&>().*Member));
  return ProfileRow{item, name, 0, capacity, check, {}, text<Member>,
                    0,    0,    0, {},       {},    0,  replacement};
}

// The 61 bytes hold the place of item 68, so that item 69 starts at 219 + 61 = 280. Both accessors
// are empty, as there is no field to reach.
constexpr ProfileRow reserved(int16_t item) {
  return ProfileRow{item, "reserved", 0, 61,     ItemCheck::Reserved, {}, {}, 0, 0, 0,
                    {},   {},         0, nullptr};
}

// Taking the array by reference lets the compiler deduce N. Each row starts where the one before
// it ends, so inserting, removing or resizing a row moves all that follow.
template <size_t N>
constexpr auto with_offsets(const ProfileRow (&rows)[N]) {
  std::array<ProfileRow, N> laid{};
  // The first row starts right after the 10-byte header: item 0 at 10, item 1 at 12, and so on.
  uint16_t offset = profile_header_size;
  for (size_t i = 0; i < N; ++i) {
    laid[i] = rows[i];
    laid[i].offset = offset;
    // The sum of two uint16_t values is an int, hence the cast. The largest value reached is the
    // file size of 467, far below the limit of the type.
    offset = static_cast<uint16_t>(offset + rows[i].size);
  }
  return laid;
}

using P = Profile;

// clang-format off
constexpr ProfileRow rows_in_order[] = {
    //     item  field                     access                                       low  high  else
    range(   0, "sound",                    field<&P::sound>,                             0,    1,    1),
    range(   1, "display_speed",            field<&P::display_speed>,                     0,    1,    1),
    range(   2, "snow_check",               field<&P::snow_check>,                        0,    1,    0),
    range(   3, "border_type",              field<&P::border_type>,                       0,    3,    3),
    range(   4, "auto_enter",               field<&P::auto_enter>,                        0,    1,    0),
    number(  5, "pad_char",                 field<&P::pad_char>,             ItemCheck::PadChar),
    range(   6, "date_format",              field<&P::date_format>,                       0,    3,    0),
    number(  7, "money_sign",               field<&P::money_sign>,           ItemCheck::MoneySign),
    range(   8, "block_exit_key",           field<&P::block_exit_key>,                    0,    1,    1),
    range(   9, "equal_search",             field<&P::equal_search>,                      0,    1,    1),
    number( 10, "monitor_type",             field<&P::monitor_type>,         ItemCheck::MonitorType, 0, 1, 0),
    color(  11, "color_general",            field<&P::color_general>,                               0x1F),
    color(  12, "color_general_hi",         field<&P::color_general_hi>,                            0x1E),
    color(  13, "color_main_menu",          field<&P::color_main_menu>,                             0x74),
    color(  14, "color_main_menu_hi",       field<&P::color_main_menu_hi>,                          0x70),
    color(  15, "color_sub_menu",           field<&P::color_sub_menu>,                              0x04),
    color(  16, "color_sub_menu_hi",        field<&P::color_sub_menu_hi>,                           0x0F),
    color(  17, "color_input",              field<&P::color_input>,                                 0x0E),
    color(  18, "color_field",              field<&P::color_field>,                                 0x1E),
    color(  19, "color_error",              field<&P::color_error>,                                 0x4F),
    color(  20, "color_title",              field<&P::color_title>,                                 0x0F),
    color(  21, "color_plus",               field<&P::color_plus>,                                  0x07),
    color(  22, "color_help",               field<&P::color_help>,                                  0x78),
    color(  23, "color_help_hi",            field<&P::color_help_hi>,                               0x71),
    color(  24, "color_exit",               field<&P::color_exit>,                                  0x07),
    color(  25, "color_shadow",             field<&P::color_shadow>,                                0x08),
    text_row<&P::data_drive>(26, "data_drive", ItemCheck::DriveText),
    text_row<&P::data_path>(27, "data_path", ItemCheck::Text),
    text_row<&P::startup_database>(28, "startup_database", ItemCheck::Text),
    range(  29, "clear_buffer_every",       field<&P::clear_buffer_every>,                0,    9,    5),
    range(  30, "report_disk_space",        field<&P::report_disk_space>,                 0,    1,    1),
    range(  31, "labels_across",            field<&P::labels_across>,                     0,    5,    1),
    range(  32, "label_vertical_spacing",   field<&P::label_vertical_spacing>,            0,   99,    6),
    capped( 33, "label_lines",              field<&P::label_lines>,
            field<&P::label_vertical_spacing>,                                            1,   99,    4),
    range(  34, "label_horizontal_spacing", field<&P::label_horizontal_spacing>,          0,   99,   37),
    capped( 35, "label_line_chars",         field<&P::label_line_chars>,
            field<&P::label_horizontal_spacing>,                                          1,   99,   34),
    range(  36, "label_tab",                field<&P::label_tab>,                         0,   99,    1),
    range(  37, "labels_per_record",        field<&P::labels_per_record>,                 0,  999,    1),
    range(  38, "label_remove_blanks",      field<&P::label_remove_blanks>,               0,    1,    1),
    range(  39, "subtotal_single",          field<&P::subtotal_single>,                   0,    1,    0),
    range(  40, "use_linefeeds",            field<&P::use_linefeeds>,                     0,    1,    1),
    range(  41, "use_formfeeds",            field<&P::use_formfeeds>,                     0,    1,    0),
    range(  42, "page_width",               field<&P::page_width>,                        0,  999,   74),
    margin( 43, "report_left_margin",       field<&P::report_left_margin>,
            field<&P::page_width>, 5,                                                     0,   99,    5),
    range(  44, "page_length",              field<&P::page_length>,                       0,   99,   66),
    capped( 45, "lines_per_page",           field<&P::lines_per_page>,
            field<&P::page_length>,                                                       0,   99,   58),
    top_margin(46, "report_top_margin",     field<&P::report_top_margin>,
            field<&P::page_length>, field<&P::lines_per_page>,                                 99),
    range(  47, "zeros_as_blanks",          field<&P::zeros_as_blanks>,                   0,    1,    0),
    range(  48, "parenthesize_negatives",   field<&P::parenthesize_negatives>,            0,    1,    0),
    number( 49, "negative_brackets.opening", bracket<&NegativeBrackets::opening>, ItemCheck::OpeningBracket),
    number( 49, "negative_brackets.closing", bracket<&NegativeBrackets::closing>, ItemCheck::ClosingBracket),
    range(  50, "use_commas",               field<&P::use_commas>,                        0,    1,    1),
    range(  51, "title_position",           field<&P::title_position>,                    0,    2,    2),
    range(  52, "heading_position",         field<&P::heading_position>,                  0,    2,    2),
    range(  53, "footer_position",          field<&P::footer_position>,                   0,    3,    2),
    range(  54, "report_remove_blanks",     field<&P::report_remove_blanks>,              0,    1,    1),
    range(  55, "report_pause",             field<&P::report_pause>,                      0,    1,    0),
    range(  56, "report_output",            field<&P::report_output>,                     0,    2,    0),
    range(  57, "letter_text_width",        field<&P::letter_text_width>,                18,   70,   70),
    range(  58, "letter_paper_length",      field<&P::letter_paper_length>,               1,  100,   66),
    capped( 59, "letter_text_lines",        field<&P::letter_text_lines>,
            field<&P::letter_paper_length>,                                               1,   66,   58),
    top_margin(60, "letter_top_margin",     field<&P::letter_top_margin>,
            field<&P::letter_paper_length>, field<&P::letter_text_lines>,                      40),
    margin( 61, "letter_left_margin",       field<&P::letter_left_margin>,
            field<&P::letter_text_width>, 5,                                              0,   40,    5),
    range(  62, "letter_formfeeds",         field<&P::letter_formfeeds>,                  0,    1,    0),
    range(  63, "letter_pause",             field<&P::letter_pause>,                      0,    1,    0),
    range(  64, "letter_output",            field<&P::letter_output>,                     0,    2,    0),
    range(  65, "check_printer",            field<&P::check_printer>,                     0,    1,    0),
    range(  66, "file_locking",             field<&P::file_locking>,                      0,    1,    0),
    range(  67, "modem_port",               field<&P::modem_port>,                        0,    3,    0),
    reserved(68),
    text_row<&P::modem_init>(69, "modem_init", ItemCheck::ModemText, ""),
    text_row<&P::modem_predial>(70, "modem_predial", ItemCheck::ModemText, "ATDT"),
    text_row<&P::modem_hangup>(71, "modem_hangup", ItemCheck::ModemText, "ATH0"),
    range(  72, "long_distance_1",          field<&P::long_distance_1>,                   0,    1,    1),
    range(  73, "auto_fast_index",          field<&P::auto_fast_index>,                   0,    1,    0),
};
// clang-format on

constexpr auto laid_rows = with_offsets(rows_in_order);
// There are 74 items, and item 49 takes two rows, which makes 75. This also catches a missing or
// repeated half of item 49, which the numbering check below would let through.
static_assert(std::size(rows_in_order) == profile_row_count);

// Items 0 to 73 in order, item 49 in two halves.
constexpr bool rows_numbered_in_order() {
  // The number expected next. The opening half of item 49 moves it to 50, so the following row,
  // again 49, is recognised as the second half and leaves it at 50 for item 50.
  int16_t next = 0;
  for (const ProfileRow& row : laid_rows) {
    const bool second_half = row.item == 49 && next == 50;
    if (row.item != next && !second_half) return false;
    if (!second_half) ++next;
  }
  return next == 74;
}
static_assert(rows_numbered_in_order());
// Rows from the closing bracket on are one behind their item numbers.
static_assert(laid_rows[27].offset == 65 && laid_rows[29].offset == 139);   // items 27, 29
// Rows 29 to 49 are 21 numbers of 2 bytes: 139 + 42 = 181.
static_assert(laid_rows[50].offset == 181 && laid_rows[51].offset == 183);  // closing half, 50
// Rows 51 to 65 are 15 numbers, so 183 + 30 = 213; three more lead to 219.
static_assert(laid_rows[66].offset == 213 && laid_rows[69].offset == 219);  // items 65, 68
// The three modem texts together fill the 183 bytes from 280 to 463.
static_assert(laid_rows[70].offset == 280 && laid_rows[73].offset == 463);  // items 69, 72
// Row 74 starts at 465 and takes 2 bytes, which gives 467. This ties the table to the size
// constant in the header.
static_assert(laid_rows[74].offset + laid_rows[74].size == profile_file_size);

// A tag has seven characters, and the eighth byte is the terminating zero. An older version ends
// earlier in the same table: 5.00 stops before check_printer, and 5.10 has the modem texts but not
// items 72 and 73.
struct VersionTag {
  char tag[8];
  ProfileVersion version;
  int16_t last_item;
};

// Compared in this order; the first match decides.
constexpr VersionTag version_tags[] = {
    {"OV 5.00", ProfileVersion::V500, 64},
    {"OV 5.10", ProfileVersion::V510, 71},
    {"OV 5.1A", ProfileVersion::V51A, 73},
};

}  // namespace

// The header declares this extern, which gives the const array external linkage, while laid_rows
// stays private to this file. The initializer is a constant, so the table is ready before any
// dynamic initialization in the program runs.
const std::array<ProfileRow, profile_row_count> profile_rows = laid_rows;

// At least seven bytes must be readable at header; no terminating zero is needed. All seven count,
// since "OV 5.10" and "OV 5.1A" differ only in the last one.
ProfileVersion version_of_header(const unsigned char* header) {
  for (const VersionTag& tag : version_tags)
    if (std::memcmp(header, tag.tag, 7) == 0) return tag.version;
  return ProfileVersion::Unknown;
}

int16_t last_item_of(ProfileVersion version) {
  for (const VersionTag& tag : version_tags)
    if (tag.version == version) return tag.last_item;
  // Unknown has no entry in the table and ends up here. As -1 lies below item 0, a loop over the
  // items up to and including this result does nothing.
  return -1;
}

const ProfileRow* profile_row_of_item(int16_t item) {
  // The test must come before the index, since a negative item would turn into a huge size_t. Item
  // 49 gives row 49, item 50 gives row 51 and item 73 gives row 74, the last. The opening
  // bracket's row has to stay ahead of the closing one for item 49 to give the opening half.
  if (item < 0 || item > 73) return nullptr;
  // Rows after the opening half of item 49 are one behind their items.
  return &profile_rows[static_cast<size_t>(item <= 49 ? item : item + 1)];
}
