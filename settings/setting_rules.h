// The rules by which a setting changes, apart from any screen or key: where
// its value is stored, which list it offers and which position stands for its
// value, what may be typed into it and how much, and the limits a typed number
// is held to. The setting editor changes settings on the page by these rules,
// and the command-line tool changes a profile by the very same ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "profile/profile.h"
#include "settings/catalogue.h"

// How the user changes the setting, from its row.
SettingWay setting_way(int16_t setting);

// The field of every setting stored as one 16-bit value in `p`: a list
// position, a character (pad_char, money_sign), a colour or a number. Null
// for the typed texts and for negative_brackets, which is a pair.
int16_t* setting_number(Profile& p, int16_t setting);
const int16_t* setting_number(const Profile& p, int16_t setting);
// The same field where the caller knows the setting has one (a list that
// stands for a position, a colour, a number): a setting without one is a
// fault in the program, which ends it with a message on standard error.
int16_t& number_field(Profile& p, int16_t setting);
const int16_t& number_field(const Profile& p, int16_t setting);

// The stored text of a typed setting (15 to 17, 34 to 36) in `p`, with the
// bytes its array holds, zero included; {nullptr, 0} for any other setting.
struct StoredText {
  char* text;
  int16_t capacity;
};
StoredText stored_text(Profile& p, int16_t setting);

// The field's name without the half: "page_width", "negative_brackets";
// the name of the file item the setting's row names, so that the names are
// written once, in the file's item table.
std::string_view setting_field_name(int16_t setting);

// Choosing from a list. The list the setting offers (a setting without one
// gets the yes/no list, laid out in `yes_no`); the position that shows
// the value in `p` (derived for pad_char, money_sign and negative_brackets,
// and 0 for a value the list does not hold); and the value that a chosen
// position stands for, stored into `p`. A position outside the list is a
// fault in the program, which store_list_position ends with a message.
const OptionSlot* setting_options(int16_t setting, OptionSlot (&yes_no)[3]);
int16_t list_position(const Profile& p, int16_t setting, const OptionSlot* list);
void store_list_position(Profile& p, int16_t setting, int16_t position, const OptionSlot* list);

// Typing. The characters that may be typed into a typed text or number
// setting, written zero-terminated into `out` (never more than `size` bytes
// with the zero); and the number of characters the field holds.
void accepted_chars_of(int16_t setting, char* out, size_t size);
int16_t typed_width(int16_t setting);

// A typed text of typed_width characters (trailing spaces and all) stored as
// the field editor leaves it: the whole width and a zero byte.
void store_typed_text(Profile& p, int16_t setting, const char* text);
// The drive letter typed: a small letter becomes its capital, stored with a
// colon. Returns the character stored.
char store_drive_letter(Profile& p, char letter);

// A typed number as the editor reads it: leading spaces, an optional minus,
// then digits up to the first other character; no digits give 0. Held within
// 16 bits whatever was typed.
int16_t parse_typed_number(const char* text);

// One correction the number rules made, in the order made. `condition` says
// which limit the value passed ("below 1", "above page_length"); `limit` is
// that limit's value when it is another field's, which `names_field` tells.
struct NumberCorrection {
  int32_t from;
  int32_t to;
  const char* condition;
  int32_t limit;
  bool names_field;
  bool tone;  // the editor sounds a blip for it
};
struct NumberCorrections {
  NumberCorrection list[4];
  int16_t count = 0;
};

// The setting's rules applied in order to a typed `value`, against the other
// fields of `p`; every rule whose condition holds is recorded in
// `corrections` when given. Returns the value to store.
int16_t apply_number_rules(const Profile& p, int16_t setting, int16_t value,
                           NumberCorrections* corrections);
