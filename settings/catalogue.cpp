// The catalogue of the 73 settings and six screens as constant tables, the
// writable buffers that hold the settings' value texts, and the yes/no list
// laid out for a chooser. Nothing here decides how a value becomes a text;
// that is the value-text module's job.
#include "settings/catalogue.h"

#include <cstddef>

#include "profile/profile.h"
#include "text/cp437.h"
#include "text/texts.h"

namespace {

// Every buffer starts as spaces, one per character of the setting's width.
// The texts of these settings are always copied in whole with their zero
// byte, and their buffers start one space longer; the extra space is never
// shown.
constexpr int16_t start_length(int16_t setting, int16_t width) {
  // The result serves twice: row() passes it as the Length of the setting's buffer, and
  // reset_value_texts() fills that many spaces. Both must take it from here, or the reset could
  // write past a buffer. Setting 13 has width 4, so it gets 5 spaces and a buffer of 6 bytes,
  // while setting 1, also of width 4, gets 4 spaces and 5 bytes.
  switch (setting) {
    case setting::block_exit_key:
    case setting::equal_search:
    case setting::file_locking:
    case setting::modem_port:
    case setting::modem_init:
    case setting::modem_predial:
    case setting::modem_hangup:
      return static_cast<int16_t>(width + 1);
    default:
      return width;
  }
}

// A buffer that fits in a cache line lies inside one, so that the field a
// key edits is one line to fetch, not two.
constexpr size_t line_alignment(size_t size) {
  // Doubling from 1 keeps the result a power of two, which alignas demands. The size passed in
  // counts the zero byte. A three-character setting has size 4 and gets 4; a colour text has size
  // 22 and gets 32; a modem string has size 62 and gets 64. The path text has size 65, stops at
  // the cap of 64 and therefore spans two lines.
  size_t alignment = 1;
  while (alignment < size && alignment < 64) alignment *= 2;
  return alignment;
}

// Length counts the spaces and not the zero byte, hence the + 1 both here and in the array. The
// alignment also rounds up the size of the object: with Length 21 the array is 22 bytes but the
// object takes 32.
template <int16_t Length>
struct alignas(line_alignment(Length + 1)) SpaceBuffer {
  // As the sole member it starts at the object's own address, so the struct's alignment is the
  // alignment of the text that the catalogue points to.
  char text[Length + 1];
  // The empty braces zero the whole array first; the loop then stops short of text[Length], which
  // stays 0 and ends the text. The constructor must remain constexpr, because the buffers are
  // declared constinit and have to be filled before any code runs.
  constexpr SpaceBuffer() : text{} {
    for (int16_t i = 0; i < Length; ++i) text[i] = ' ';
  }
};

// One buffer per setting, sized from its width where the setting's row is
// written, so that the width is stated once.
template <int16_t Setting, int16_t Length>
constinit SpaceBuffer<Length> value_buffer{};

// Count is the number of real options and is deduced from the braces at each call of
// option_list(). The array has one slot more, because no count is stored anywhere: readers find
// the end by its empty slot.
template <size_t Count>
struct OptionList {
  // Passed to row(), this array decays to a pointer to its first slot, so a descriptor doesn't
  // know the length. Stepping that pointer moves 14 bytes at a time.
  OptionSlot slots[Count + 1];
};

// The texts are written in the source as they look on the screen and stored
// as their code page 437 bytes; the slot behind the last one stays empty.
template <size_t Count>
consteval OptionList<Count> option_list(const text::Cp437Text<13> (&texts)[Count]) {
  // The zeroing does real work: the copy below doesn't touch slots[Count], so its first byte is 0
  // only because of these braces. The bytes behind a short text are cleared by them too.
  OptionList<Count> list{};
  // The inner loop runs up to and including texts[i].length, so the byte that ends the text is
  // copied along with it. A text of 13 characters thus fills indexes 0 to 13, the full 14 bytes of
  // a slot.
  for (size_t i = 0; i < Count; ++i)
    for (size_t j = 0; j <= texts[i].length; ++j) list.slots[i][j] = texts[i].bytes[j];
  return list;
}

// The option lists, each ended by an empty slot. Lists that several settings
// offer are written once.
constexpr auto sound_options = option_list({u8"OFF", u8"ON "});
// Options are padded with spaces where needed, because options_fit() demands that each be exactly
// as wide as the settings that offer it. Here both words already have the 4 characters of setting
// 1.
constexpr auto speed_options = option_list({u8"SLOW", u8"FAST"});
// NO sits at position 0 and YES at position 1, and yes_no_options() copies them by those
// positions. A third answer added here would not reach the callers of that function, which ends
// its list at slot 2.
constexpr auto yes_no_options_list = option_list({u8"NO ", u8"YES"});
// The width is counted in code page 437 bytes, not source bytes. A frame such as the second option
// takes 12 bytes in UTF-8, three for each character, but 4 once converted, which matches the width
// of setting 3.
constexpr auto border_options = option_list({u8"NONE", u8"┌──┐", u8"╔══╗", u8"▐▀▀▌"});
// The order is tied to pad_characters, the file format's own row of characters: position i here
// must show character i there. Reordering or adding an entry means changing both, as well as the
// end position 11 that character_lists_match_the_file() tests.
constexpr auto pad_char_options =
    option_list({u8"_", u8"*", u8"-", u8".", u8"»", u8"░", u8"▒", u8"▓", u8"≡", u8"∙", u8"■"});
// The forms with a two-digit year carry two trailing spaces, which bring 8 characters up to the 10
// of setting 6.
constexpr auto date_options =
    option_list({u8"MM-DD-YY  ", u8"MM-DD-YYYY", u8"DD-MM-YY  ", u8"DD-MM-YYYY"});
// The order dollar, pound, yen is compared at compile time with the sign constants of the file
// format, so these can't be rearranged on their own.
constexpr auto money_options = option_list({u8"$", u8"£", u8"¥"});
constexpr auto block_exit_options = option_list({u8"<ENTER>     ", u8"<CTRL-ENTER>"});
constexpr auto equal_search_options = option_list({u8"EXACT      ", u8"STARTS WITH"});
constexpr auto port_options = option_list({u8"COM1", u8"COM2", u8"COM3", u8"COM4"});
constexpr auto monitor_options = option_list({u8"COLOR", u8"MONO "});
// Byte 0 of each option is the opening bracket and byte 1 the closing one. The compile-time check
// reads them separately, against two different strings of the file format.
constexpr auto bracket_options = option_list({u8"()", u8"<>", u8"[]"});
constexpr auto position_options = option_list({u8"NONE ", u8"FIRST", u8"ALL  "});
// The first three positions agree with position_options, and LAST is added behind them. The list
// is separate because the title and heading settings, 59 and 60, don't offer LAST.
constexpr auto footer_options = option_list({u8"NONE ", u8"FIRST", u8"ALL  ", u8"LAST "});
constexpr auto output_options = option_list({u8"SCREEN ", u8"PRINTER", u8"DISK   "});

// Help lines with characters beyond ASCII.
constexpr text::Cp437Text help_7_1{
    u8"is formatted as money. Current choices are the British pound £, the "};
// Each of these lines has to be a named constant with static storage, because the row for setting
// 7 keeps just a pointer to its bytes. The conversion also makes £ and ¥ one byte each, so that
// text_length() counts columns.
constexpr text::Cp437Text help_7_2{u8"American dollar $ and the Japanese Yen ¥."};

// How a setting changes, and what may be typed into it.
struct Change {
  // The way and the typed characters go together, which is why rows name a ready pair instead of
  // giving the two separately. ways_match_lists() refuses a typed way without a character set, and
  // a list or colour with one.
  SettingWay way;
  TypedChars typed;
};
constexpr Change by_list{SettingWay::List, TypedChars::None};
constexpr Change by_colour{SettingWay::Colour, TypedChars::None};
// The modem rows combine this with the kind Number, which merely picks their prompt. Code that
// needs to know whether free text is allowed has to look at the way, Text, since the kind would
// class these strings with the numeric settings.
constexpr Change typed_modem{SettingWay::Text, TypedChars::ModemText};
constexpr Change typed_path{SettingWay::Text, TypedChars::PathName};
constexpr Change typed_file{SettingWay::Text, TypedChars::FileName};
constexpr Change typed_drive{SettingWay::DriveLetter, TypedChars::Letters};
// This limits the characters, not the value. A range such as (18 - 999) stands in the title of a
// row as plain text, and the descriptor has no field for it.
constexpr Change typed_number{SettingWay::Number, TypedChars::Digits};
// Used by setting 39, whose width is 1: a single character out of 1 to 5 covers the whole range
// given in its title.
constexpr Change typed_labels_across{SettingWay::Number, TypedChars::OneToFive};

// The number and width are template arguments because they select and size value_buffer, which
// needs constants. The item is an ordinary argument and often differs from the number: setting 10
// is stored in item 73, and setting 18 in item 10. Help lines have to be given without a gap,
// since showing them stops at the first empty one.
template <int16_t Setting, int16_t Width>
constexpr SettingDescriptor row(int16_t item, Change change, const char* title, SettingKind kind,
                                const OptionSlot* options, const char* help0,
                                const char* help1 = "", const char* help2 = "") {
  // The values follow the field order of SettingDescriptor, so a field moved there must be moved
  // here too. Naming value_buffer with the setting's number creates that setting's own buffer,
  // even where widths are equal. Its address is a constant, which lets the table be constexpr
  // although the text it points to is writable. The fourth help line is fixed as empty and ends
  // the shown lines even when three are given.
  return {title,
          value_buffer<Setting, start_length(Setting, Width)>.text,
          {help0, help1, help2, ""},
          kind,
          Width,
          options,
          Setting,
          item,
          change.way,
          change.typed};
}

}  // namespace

// The master copy of what each setting is: its number and width, the file
// item that stores it, how it changes and what may be typed into it, its
// title, prompt kind, list and help lines. Everything else that knows a
// setting reads it here.
constexpr SettingDescriptor catalogue[setting_count] = {
    // row<number, width>(item, change, title, kind, list, help...)
    // Screen 0: General Defaults  (Screen 1 of 6)
    row<0, 3>(0, by_list, "Do you want the sound On or Off", Toggle, sound_options.slots,
              "Blips and Error beeps are occasionally used to acknowledge entries and",
              "incorrect keystrokes.  These can be silenced by toggling to OFF."),
    row<1, 4>(1, by_list, "Display screens Fast or Slow", Toggle, speed_options.slots,
              "The normal answer to this question is FAST.  If, however, your computer",
              "is not 100% IBM compatible and locks up when you start Orvanta,",
              "change this answer to SLOW to use a more generic (and slower) display."),
    row<2, 3>(2, by_list, "Check for snow on color monitors", Toggle, yes_no_options_list.slots,
              "Older CGA cards display annoying snow when the Fast method is used",
              "to display data on the screen.  To turn off this snow, answer YES.",
              "The displays will be a little bit slower, but not much."),
    row<3, 4>(3, by_list, "Menu border type", Toggle, border_options.slots,
              "What type of lines should be drawn around all window boxes displayed on",
              "the screen."),
    row<4, 3>(4, by_list, "Auto Enter at end of fields", Toggle, yes_no_options_list.slots,
              "Normally the <Enter> key is required to advance to the next field",
              "when entering data.  If you prefer that the cursor automatically",
              "moves to the next field when it reaches the end, answer YES."),
    row<5, 1>(5, by_list, "Space Character", Toggle, pad_char_options.slots,
              "Input fields are normally padded with the underline character to",
              "indicate the length of the field.  If you would like to use a",
              "different character you can toggle through the choices."),
    row<6, 10>(6, by_list, "Default Date Format", Toggle, date_options.slots,
               "The default date format is MM-DD-YY. If you would prefer a",
               "different date format you can toggle through the choices.",
               "(All dates are stored in 8 characters on the disk.)"),
    row<7, 1>(7, by_list, "Default Monetary Sign", Toggle, money_options.slots,
              "The default monetary sign will determine what symbol is used when a number",
              help_7_1.bytes, help_7_2.bytes),
    row<8, 12>(8, by_list, "Block field exit key", Toggle, block_exit_options.slots,
               "<Enter>: The <Enter> key exits the block field and moves to the next field.",
               "<Ctrl-Enter>: <Ctrl-Enter> exits a block field and <Enter> can be used to",
               "              make paragraphs within the block field."),
    row<9, 11>(9, by_list, "Search method for EQUAL operator", Toggle, equal_search_options.slots,
               "STARTS WITH  Example: NAME = KEN finds Kenneth, Kenworth, Ken etc.",
               "EXACT        Example: NAME = KEN finds all instances of Ken.",
               "                      NAME = KEN.. finds Kenneth, Kenworth, Ken etc."),
    row<10, 3>(73, by_list, "Auto switch to fast index for search", Toggle,
               yes_no_options_list.slots,
               "When searching if the field being used is not part of the current primary",
               "index you are prompted to use a faster index for the search.  A YES will",
               "not stop at the prompt before switching indexes.  A NO will stop."),
    row<11, 3>(65, by_list, "Check printer return codes", Toggle, yes_no_options_list.slots,
               "Orvanta checks for printer timeout, out of paper and other printer",
               "conditions. Unfortunatly some printers do not use standard codes.",
               "If you have trouble with your printer, try changing this default to NO."),
    row<12, 3>(66, by_list, "Network File Locking", Toggle, yes_no_options_list.slots,
               "Orvanta has a form of network control called File Locking. Some",
               "computers have trouble using this feature. Some users also do not wish",
               "to use it. If you fall into either category turn file locking off."),
    row<13, 4>(67, by_list, "Modem Communications Port", Toggle, port_options.slots,
               "This tells Orvanta which communications port to use when talking to the",
               "modem. If you don't know which port your modem uses, try the default first.",
               "If that fails, try using the alternate port."),
    row<14, 3>(72, by_list, "Add 1 for Long Distance", Toggle, yes_no_options_list.slots,
               "Enter YES you want to have a 1 prepended to your phone number and it's 10",
               "characters or longer and does not start with a 0 or a 1.  Enter NO if you",
               "do not want the 1.  A YES means you don't have to have the 1 in the field."),
    // The modem strings are typed as free text. Of the seven prompts only
    // "Enter desired value" says nothing untrue about them: the printer
    // codes prompt names the wrong device, the path and file prompts the
    // wrong thing, and the toggle prompt a key that types a space here.
    row<15, 60>(69, typed_modem, "Modem Initialization string", Number, nullptr,
                "This string is sent to the modem before dialing to get it ready to dial."),
    row<16, 60>(70, typed_modem, "Modem Predial string", Number, nullptr,
                "This string is sent to the modem just before dialing the number.  It can",
                "include numbers like dialing 9 to get an outside line."),
    row<17, 60>(71, typed_modem, "Modem Hangup string", Number, nullptr,
                "This string is sent to the modem after dialing the number and",
                "after the user has pressed the spacebar after picking up the",
                "handset.  It usually disconnects the modem from the phone line."),
    // Screen 1: Color Defaults  (Screen 2 of 6)
    row<18, 5>(10, by_list, "Do you have a Mono or Color monitor?", Toggle, monitor_options.slots,
               "With a color monitor you can change the colors used to display",
               "windows, records, menus, etc.  On monochrome systems all displays",
               "are done in black and white (which may appear as green or amber)."),
    row<19, 21>(11, by_colour, "General Color", Color, nullptr,
                "This is the color generally used outside of windows for text and", "backgrounds."),
    row<20, 21>(12, by_colour, "General Highlight Color", Color, nullptr,
                "Highlighted text on general screens."),
    row<21, 21>(13, by_colour, "Main Menu Color", Color, nullptr,
                "Used for the Main Menu display cards and many other windows."),
    row<22, 21>(14, by_colour, "Main Menu Highlight Color", Color, nullptr, "Highlighted text."),
    row<23, 21>(15, by_colour, "Sub Menu Color", Color, nullptr, "Used for many sub menus"),
    row<24, 21>(16, by_colour, "Sub Menu Highlight Color", Color, nullptr, "Highlighted text."),
    row<25, 21>(17, by_colour, "Input Color", Color, nullptr,
                "The color used when entering information."),
    row<26, 21>(18, by_colour, "Field Color", Color, nullptr,
                "Field names are displayed in this color."),
    row<27, 21>(19, by_colour, "Error Color", Color, nullptr,
                "Error messages are displayed in this color."),
    row<28, 21>(20, by_colour, "Title Color", Color, nullptr,
                "Various message windows use this color as a change of pace."),
    row<29, 21>(21, by_colour, "Plus Color", Color, nullptr,
                "If a data entry field is longer than the screen can handle",
                "a plus will appear at the end of the field signifying that",
                "a scrolling field is in use. This is the color of the plus."),
    row<30, 21>(22, by_colour, "Help Color", Color, nullptr,
                "Help screens will use this color for the borders."),
    row<31, 21>(23, by_colour, "Help Highlight Color", Color, nullptr,
                "Help screen text will be displayed in this color."),
    row<32, 21>(24, by_colour, "Exit Color", Color, nullptr,
                "When exiting the program the screen will be blanked and set", "to this color."),
    row<33, 21>(25, by_colour, "Shadow Color", Color, nullptr,
                "If shadows are displayed on menus and various other screens",
                "the color of the shadow will be determined by this color selection."),
    // Screen 2: Data Entry Defaults  (Screen 3 of 6)
    row<34, 1>(26, typed_drive, "Database Drive to store database", DriveLetter, nullptr,
               "This is the disk drive where you want your data stored.",
               "If it is left blank then the current drive will be the", "default."),
    row<35, 64>(27, typed_path, "Database Pathname", PathName, nullptr,
                "If you keep your data files in a subdirectory that is different from",
                "where you keep the Orvanta program files, you should enter the",
                "path name to that directory."),
    row<36, 8>(28, typed_file, "Database Filename to open at startup", FileName, nullptr,
               "If a database name is entered here, it will be opened automatically",
               "when Orvanta is started.  If this field is left blank, the program",
               "will go directly to the Database List where you can make a selection."),
    row<37, 1>(29, typed_number, "Clear Buffer every X records (1 - 9)", Number, nullptr,
               "To reduce the possibility of data loss, the database is Closed every",
               "(5) records to force an update to the disk directory.  You may lower",
               "this number to Close more frequently, (with a slight delay when saving)."),
    row<38, 3>(30, by_list, "Report disk space when Adding records", Toggle,
               yes_no_options_list.slots,
               "Would you like to know how much disk space remains when entering records?"),
    // Screen 3: Label Printing Defaults  (Screen 4 of 6)
    row<39, 1>(31, typed_labels_across, "Labels Across (1 - 5)", Number, nullptr,
               "How many columns of labels across the page?"),
    row<40, 3>(32, typed_number, "Vertical Label Spacing (1 - 999)", Number, nullptr,
               "How many lines are there from the top of one label to the top of the",
               "next label below it.  Usually (6) for a 1 inch label."),
    row<41, 3>(33, typed_number, "Printable Lines Per Label (1 - 250)", Number, nullptr,
               "How many lines can be printed on a single label?  (Usually 5",
               "for a 1 inch high label.)"),
    row<42, 3>(34, typed_number, "Horizontal Label Spacing (10 - 999)", Number, nullptr,
               "How many spaces from the left edge of one label to the left edge",
               "of the next label to the right?  (If you only have one column of labels,",
               "this value is ignored). Usually (36)."),
    row<43, 3>(35, typed_number, "Characters Per Label Line (10 - 999)", Number, nullptr,
               "How many characters are allowed for each line of a label?",
               "Usually (34) for a 4 inch wide label."),
    row<44, 2>(36, typed_number, "Tab Position of first label (1 - 99)", Number, nullptr,
               "How many spaces to move to the right before printing the first line?",
               "The usual answer is (1)."),
    row<45, 3>(37, typed_number, "Number of Labels for each record (1-999)", Number, nullptr,
               "How many labels would you like to print for each record?",
               "This is usually 1 and can be increased just before printing."),
    row<46, 3>(38, by_list, "Remove blank lines from labels", Toggle, yes_no_options_list.slots,
               "Do you want lines that end up blank (because the fields to be printed",
               "are empty), to be removed?  The usual answer is YES and this can be",
               "changed inside the program again if you need to."),
    // Screen 4: Printing and Report Defaults  (Screen 5 of 6)
    row<47, 3>(39, by_list, "Print a Subtotal for a Single Record", Toggle,
               yes_no_options_list.slots,
               "Do you want to have a subtotal printed for a single record when ",
               "printing subtotals on a report?  The usual answer is NO because",
               "the subtotal is just a repeat of the field contents."),
    row<48, 3>(40, by_list, "Use Linefeeds when printing", Toggle, yes_no_options_list.slots,
               "Most printers need a linefeed at the end of each line, but some",
               "printers automatically line feed when they see a carriage return.",
               "If your printer double spaces when printing, answer NO to this question."),
    row<49, 3>(41, by_list, "Use Formfeeds at end of page", Toggle, yes_no_options_list.slots,
               "If you are using a laser printer or a sheet feeder you should",
               "answer YES, otherwise a NO is probably the best answer."),
    row<50, 3>(42, typed_number, "Page Width (18 - 999)", Number, nullptr,
               "The usual answer for an 8 1/2 inch page printed at 10 Characters Per",
               "Inch is (74).  If you have wider or narrower pages, or are printing at",
               "12 CPI or 17 CPI, you should change the answer to the correct value."),
    row<51, 2>(43, typed_number, "Left Margin on reports (0 - 99)", Number, nullptr,
               "This is the default left margin used when printing reports.",
               "The usual answer is (5)."),
    row<52, 3>(44, typed_number, "Page Length (1 - 250)", Number, nullptr,
               "The usual answer for an 11 inch page printed at 6 lines per inch",
               "is (66).  If you have shorter or longer pages, or are printing at",
               "8 lines per inch, you should change the answer to the correct value."),
    row<53, 3>(45, typed_number, "Lines Per Page to print (1 - 250)", Number, nullptr,
               "How many lines to print before moving to the next page.  This will",
               "equal the PAGE LENGTH minus your top and bottom margins.", "Usually (58)."),
    row<54, 2>(46, typed_number, "Top Margin on reports (0 - 99)", Number, nullptr,
               "This is the default top margin on a report.  The answer is usually (0)",
               "so that you can just set the paper in the printer where you want to",
               "start.  If you have a laser printer or sheet feeder this can be changed."),
    row<55, 3>(47, by_list, "Print Zeros as blanks", Toggle, yes_no_options_list.slots,
               "The Report Writer usually prints a blank if a number is zero.  If",
               "you prefer to have zeros print as 0's, answer NO.  If you would",
               "like zeros to print as blanks, answer YES."),
    row<56, 3>(48, by_list, "Put Parentheses around neg. numbers", Toggle,
               yes_no_options_list.slots,
               "Do you want to have negative numbers surrounded by parentheses",
               "when printed on a report?"),
    row<57, 2>(49, by_list, "Type of Brackets for neg. numbers", Toggle, bracket_options.slots,
               "When a negative number is enclosed in parentheses, the ( ) symbols",
               "are usually used.  If you prefer < > or [ ], you can change them here."),
    row<58, 3>(50, by_list, "Format large numbers with Commas", Toggle, yes_no_options_list.slots,
               "The Report Writer usually displays numbers with commas between",
               "thousands.  If you prefer that no commas are used, answer NO."),
    row<59, 5>(51, by_list, "Title position", Toggle, position_options.slots,
               "Do you want the Report Title to print on the FIRST page only, ALL",
               "pages, or NONE of the pages?  The usual answer is ALL.  This can be",
               "changed inside the program."),
    row<60, 5>(52, by_list, "Heading position", Toggle, position_options.slots,
               "Do you want the Report Heading lines to print on the FIRST page only,",
               "ALL pages, or NONE of the pages?  The usual answer is ALL.  This can",
               "be changed inside the program."),
    row<61, 5>(53, by_list, "Footer position", Toggle, footer_options.slots,
               "Do you want any Report Footers to print on the FIRST page only, the",
               "LAST page only, ALL pages, or NONE of the pages?  The usual answer is",
               "ALL.  This can be changed inside the program."),
    row<62, 3>(54, by_list, "Remove Blank Lines when printing", Toggle, yes_no_options_list.slots,
               "Do you want lines that end up blank (because the fields to be printed",
               "are empty), to be removed?  The usual answer is YES and this can be",
               "changed inside the program again if you need to."),
    row<63, 3>(55, by_list, "Pause between each report page or label", Toggle,
               yes_no_options_list.slots,
               "Do you want to pause between each page of a report or each label row",
               "so that you can insert another piece of paper or envelope into the",
               "printer?  This can be changed inside the program also."),
    row<64, 7>(56, by_list, "Print to the Screen, Printer, or Disk", Toggle, output_options.slots,
               "This will be the default answer to this same question when you are",
               "printing a report or labels.  It can be changed before you print."),
    // Screen 5: Form Letter Defaults (Screen 6 of 6)
    row<65, 2>(57, typed_number, "Text Width (18 - 70)", Number, nullptr, "Width of form letter."),
    row<66, 3>(58, typed_number, "Paper Length (1 - 100)", Number, nullptr,
               "The usual answer for an 11 inch page printed at 6 lines per inch",
               "is (66). If you have shorter or longer pages, or are printing at",
               "8 lines per inch, you should change the answer to the correct value."),
    row<67, 2>(59, typed_number, "Lines of Text (1 - 66)", Number, nullptr,
               "Number of lines of text per page."),
    row<68, 2>(60, typed_number, "Top Margin (0 - 40)", Number, nullptr,
               "Top margin for form letters."),
    row<69, 2>(61, typed_number, "Left Margin (0 - 40)", Number, nullptr,
               "Left margin for form letters."),
    row<70, 3>(62, by_list, "Use formfeeds at end of page", Toggle, yes_no_options_list.slots,
               "YES = Send a formfeed character to printer at the end of each page.",
               "      This is necessary for laser printers.",
               "NO  = Use linefeeds to move to next page."),
    row<71, 3>(63, by_list, "Pause between each form letter", Toggle, yes_no_options_list.slots,
               "YES = Pause after each form letter is printed and wait for a keystroke.",
               "NO  = Print all letters continuously with no pause between them."),
    row<72, 7>(64, by_list, "Print to the Screen, Printer, or Disk", Toggle, output_options.slots,
               "This will be the default answer to this same question when you are",
               "printing form letters.  It can be changed before you print."),
};

// Screen s holds the settings from screen_first[s] up to, but not including, screen_first[s + 1].
// Screen 2, for example, runs from 34 to 38, five settings. The seventh entry, 73, closes the last
// screen so that it needs no special case. A row moved to another screen has to be matched here by
// hand. The extern declaration in the header gives this constant external linkage, which constexpr
// alone would not.
constexpr int16_t screen_first[screen_count + 1] = {0, 18, 34, 39, 47, 65, 73};

// Indexed by screen number from 0, while the texts count from 1: entry 0 says Screen 1 of 6. A
// change in the number of screens therefore means rewording all of them.
constexpr const char* screen_titles[screen_count] = {
    "General Defaults  (Screen 1 of 6)",
    "Color Defaults  (Screen 2 of 6)",
    "Data Entry Defaults  (Screen 3 of 6)",
    "Label Printing Defaults  (Screen 4 of 6)",
    "Printing and Report Defaults  (Screen 5 of 6)",
    "Form Letter Defaults (Screen 6 of 6)",
};

// Indexed by the numeric value of SettingKind, so the order here must follow that enumeration. A
// swapped pair would still compile and would show the wrong prompt.
constexpr const char* kind_prompts[7] = {
    "Press the <Spacebar> to toggle through options",                  // Toggle
    "Press <F> to change foreground color, <B> to change background",  // Color
    "Enter desired value",                                             // Number
    "Enter a letter A - Z",                                            // DriveLetter
    "Enter a valid pathname",                                          // PathName
    "Enter a valid filename",                                          // FileName
    "Enter the codes for you printer",                                 // PrinterCodes
};

// The list itself is local to this source file, and this pointer makes it reachable from outside.
// The yes/no rows hold the same address in their options field, so such a setting can be told from
// other lists by comparing pointers.
constexpr const OptionSlot* yes_no_list = yes_no_options_list.slots;

// The position is the usual PC text colour number, 0 to 15. The upper half repeats the lower half
// in its bright form, 8 further on: BLUE is 1 and LT BLUE is 9, BROWN is 6 and YELLOW is 14, and
// GRAY at 8 is the bright form of BLACK.
constexpr const char* color_names[16] = {
    "BLACK", "BLUE",    "GREEN",    "CYAN",    "RED",    "MAGENTA",    "BROWN",  "WHITE",
    "GRAY",  "LT BLUE", "LT GREEN", "LT CYAN", "LT RED", "LT MAGENTA", "YELLOW", "LT WHITE",
};

// What the table must hold for the pages and the choosers to stay within
// their rows and buffers.
namespace {

// Written out as a loop so that it can run inside the static_asserts below. It counts bytes, which
// equal screen columns as long as a text is ASCII or code page 437. The pointer must not be null.
constexpr size_t text_length(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Other code may index the table by setting number, as reset_value_texts() does, and this is what
// makes that valid. It also catches a row left out: later rows move up, and the unfilled last row
// is zeroed, so catalogue[72].number would be 0 instead of 72. A repeated number fails as well.
constexpr bool rows_in_setting_order() {
  for (int16_t n = 0; n < setting_count; ++n)
    if (catalogue[n].number != n) return false;
  return true;
}
static_assert(rows_in_setting_order());

// The kind only chooses the prompt, but a list is offered exactly by the
// settings that change by one, and a colour by the colour kind.
constexpr bool ways_match_lists() {
  for (const SettingDescriptor& d : catalogue) {
    // Comparing two truth values with != tests both directions at once: a List setting without
    // options fails, and so does a setting of another way that has some.
    if ((d.way == SettingWay::List) != (d.options != nullptr)) return false;
    if ((d.way == SettingWay::Colour) != (d.kind == Color)) return false;
    // These are the three ways in which the user enters characters. The test after it demands a
    // character set for exactly these, so a Number row with TypedChars::None fails, as would a
    // List row with Digits.
    const bool typed = d.way == SettingWay::Text || d.way == SettingWay::DriveLetter ||
                       d.way == SettingWay::Number;
    if (typed != (d.typed != TypedChars::None)) return false;
  }
  return true;
}
static_assert(ways_match_lists());

// The lists whose positions stand for characters show the very characters
// that the file format holds and checks.
constexpr bool character_lists_match_the_file() {
  // The loop is led by the file's characters, and the second test makes each option exactly one
  // character long. Should the file hold more characters than the list has options, the list's
  // empty slot differs from the next character and the check fails before reading beyond it.
  for (int i = 0; pad_characters[i] != 0; ++i)
    if (pad_char_options.slots[i][0] != pad_characters[i] || pad_char_options.slots[i][1] != 0)
      return false;
  // The loop above stops at the file's last character and would not notice options behind it. This
  // fixes the end of the list at slot 11, so that a twelfth option fails the build.
  if (pad_char_options.slots[11][0] != 0) return false;
  // Kept as numbers because two of the signs lie above 127. The cast in the comparison matters for
  // them: the pound sign is byte 156 in code page 437, which reads as -100 where char is signed
  // and would then not equal 156.
  const int16_t signs[] = {dollar_sign, pound_sign, yen_sign};
  for (int i = 0; i < 3; ++i)
    if (static_cast<unsigned char>(money_options.slots[i][0]) != signs[i]) return false;
  // Checks both halves of each pair at the same position. For i = 1 the option must begin with the
  // second opening bracket and continue with the second closing bracket, here < and >.
  for (int i = 0; i < 3; ++i)
    if (bracket_options.slots[i][0] != opening_brackets[i] ||
        bracket_options.slots[i][1] != closing_brackets[i])
      return false;
  return true;
}
static_assert(character_lists_match_the_file());

constexpr bool options_fit() {
  for (const SettingDescriptor& d : catalogue) {
    // Together with ways_match_lists() this makes three facts coincide for each row: the kind is
    // Toggle, the way is List, and there is an options list. A row that changes one of them has to
    // change all three.
    if ((d.kind == Toggle) != (d.options != nullptr)) return false;
    // Settings without a list have nothing to measure, and their null pointer must not reach the
    // reads below.
    if (d.options == nullptr) continue;
    // The walk below accepts a list with no options at all, because it would end at once. This
    // line makes such a list an error, so a Toggle setting has at least one value.
    if (d.options[0][0] == 0) return false;
    // Each step moves one whole slot, until the empty one that option_list() leaves at the end.
    // The width must match exactly: "ON " passes for width 3, while "ON" without its space would
    // fail. A longer option would not fit a value buffer, which may have room for just the width
    // and a zero byte.
    for (const OptionSlot* slot = d.options; (*slot)[0] != 0; ++slot)
      if (text_length(*slot) != static_cast<size_t>(d.width)) return false;
  }
  return true;
}
static_assert(options_fit(), "every option of a list is as wide as its setting");

constexpr bool titles_and_help_fit() {
  for (const SettingDescriptor& d : catalogue) {
    if (text_length(d.title) > static_cast<size_t>(title_columns)) return false;
    // The first line must hold text because a help box shows the lines before the first empty one
    // and would otherwise be blank. The fourth must be empty so that a reader looking for that end
    // finds it inside the array.
    if (d.help[0][0] == 0 || d.help[3][0] != 0) return false;
    // All four lines are measured, including the empty ones, which pass with length 0. The limit
    // of 77 follows from the columns: 78 - 2 + 1.
    for (const char* line : d.help)
      if (text_length(line) > 77) return false;  // columns 2 to 78 of the help box
  }
  return true;
}
static_assert(titles_and_help_fit());

}  // namespace

// Brings the buffers back to the state their constructor gave them, writing through the pointers
// in the constant table. Any text that was in them is lost, so values still needed have to be
// stored or laid out again by the caller.
void reset_value_texts() {
  for (int16_t n = 0; n < setting_count; ++n) {
    // The index n is passed as the setting's number, which is valid because
    // rows_in_setting_order() has proved the two equal. The width alone would be one short for the
    // settings with the extra space.
    const int16_t length = start_length(n, catalogue[n].width);
    for (int16_t i = 0; i < length; ++i) catalogue[n].value_text[i] = ' ';
    // This is the last byte of the buffer, since row() sized it as start_length() + 1. For setting
    // 35 that is index 64, after 64 spaces; for setting 15 it is index 61, after 61 spaces.
    catalogue[n].value_text[length] = 0;
  }
}

// Gives the caller a writable copy, in the same order as the shared list, so a position means the
// same answer in both. The caller provides the room: three slots of 14 bytes, 42 in all.
void yes_no_options(OptionSlot* list) {
  copy_padded(list[0], yes_no_list[0], 3, ' ');
  copy_padded(list[1], yes_no_list[1], 3, ' ');
  // One byte is enough to end the list, as readers test just the first byte of a slot. The other
  // 13 bytes of this slot keep whatever the caller had there.
  list[2][0] = 0;
}

// Counts by looking for the empty slot, which isn't included: the yes/no list gives 2, the space
// characters give 11, and a list that starts with an empty slot gives 0. Valid positions run from
// 0 to the count less one. The list must not be null, so a setting's options have to be tested
// first, as they are null for settings without a list.
int16_t option_count(const OptionSlot* list) {
  int16_t count = 0;
  while (list[count][0] != 0) ++count;
  return count;
}
