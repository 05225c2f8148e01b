// The too-small notice, drawn on a cleared terminal in its own rendition,
// the cursor hidden; the screen comes back whole after it. The notice is
// worded for the room there is: the longest wording whose lines, wrapped at
// word boundaries, fit; the size needed and how to leave are in every
// wording, and where even the shortest does not fit, as much of it as does.
#include "terminal/screen/terminal_notice.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/screen/terminal_moves.h"
#include "terminal/screen/terminal_output.h"
#include "terminal/screen/terminal_pen.h"

namespace pc::terminal::render {
namespace {

// In the wordings '~' is a space that no line breaks at ("80 x 24" stays
// whole); %1 is the size needed, %2 the terminal's size.
constexpr const char* wordings[][3] = {
    {"Please enlarge the terminal to %1.", "It is %2 now.", "Ctrl-C leaves the program."},
    {"Please enlarge the terminal to %1.", "Ctrl-C leaves the program.", nullptr},
    {"Enlarge the terminal to %1.", "Ctrl-C leaves.", nullptr},
    {"Enlarge to %1.", "Ctrl-C leaves.", nullptr},
    {"Use %1.", "Ctrl-C leaves.", nullptr},
    {"%1.", "Ctrl-C leaves.", nullptr},
};

std::string size_text(int columns, int rows) {
  char text[32];
  std::snprintf(text, sizeof text, "%d~x~%d", columns, rows);
  return text;
}

std::string filled_in(const char* sentence, const std::string& needed, const std::string& now) {
  std::string text;
  for (const char* p = sentence; *p != 0; ++p) {
    if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
      text += p[1] == '1' ? needed : now;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

// The sentences wrapped to `columns`, each on a line of its own when
// `own_lines`, else one after another. A word longer than a line is cut
// when `cut`, and then the sizes break too; else the wrap fails (an empty
// result).
std::vector<std::string> wrapped(const std::vector<std::string>& sentences, int columns,
                                 bool own_lines, bool cut) {
  const size_t room = static_cast<size_t>(columns);
  std::vector<std::string> lines;
  bool fresh = true;  // the next word starts a line
  for (const std::string& sentence : sentences) {
    if (own_lines) fresh = true;
    size_t start = 0;
    while (start < sentence.size()) {
      size_t end = sentence.find_first_of(cut ? " ~" : " ", start);
      if (end == std::string::npos) end = sentence.size();
      std::string word = sentence.substr(start, end - start);
      start = end + 1;
      if (word.empty()) continue;
      if (!fresh && lines.back().size() + 1 + word.size() <= room) {
        lines.back() += ' ';
        lines.back() += word;
        continue;
      }
      if (word.size() > room && !cut) return {};
      for (; word.size() > room; word.erase(0, room)) lines.push_back(word.substr(0, room));
      lines.push_back(word);
      fresh = false;
    }
  }
  for (std::string& line : lines)
    for (char& c : line)
      if (c == '~') c = ' ';
  return lines;
}

// The lines of the notice on a terminal of `columns` x `rows`.
std::vector<std::string> notice_lines(int columns, int rows) {
  const std::string needed = size_text(width, rows25 - 1);
  const std::string now = size_text(columns, rows);
  std::vector<std::string> sentences;
  for (const auto& wording : wordings) {
    sentences.clear();
    for (const char* sentence : wording)
      if (sentence != nullptr) sentences.push_back(filled_in(sentence, needed, now));
    for (const bool own_lines : {true, false}) {
      std::vector<std::string> lines = wrapped(sentences, columns, own_lines, false);
      if (!lines.empty() && lines.size() <= static_cast<size_t>(rows)) return lines;
    }
  }
  // Too small for every wording: the shortest, as far as it goes.
  std::vector<std::string> lines = wrapped(sentences, columns, false, true);
  if (lines.size() > static_cast<size_t>(rows)) lines.resize(static_cast<size_t>(rows));
  return lines;
}

}  // namespace

void show_notice() {
  if (screen.notice) return;
  reset_pen();
  alternate_to(false);
  put(screen.cap.clear);
  screen.cursor_known = false;
  if (screen.columns > 0 && screen.rows > 0) {
    const std::vector<std::string> lines = notice_lines(screen.columns, screen.rows);
    for (size_t i = 0; i < lines.size(); ++i) {
      const int row = static_cast<int>(i);
      size_t length = lines[i].size();
      // The bottom-right cell is left empty where writing it would scroll.
      if (length >= static_cast<size_t>(screen.columns) && scrolls_at(row, screen.columns - 1))
        length = static_cast<size_t>(screen.columns) - 1;
      cursor_to(row, 0);
      append(lines[i].data(), length);
      advance(static_cast<int>(length));
    }
  }
  if (screen.visible != 0) put(screen.cap.civis);
  screen.visible = 0;
  screen.notice = true;
  screen.repaint = true;  // the screen comes back whole
}

}  // namespace pc::terminal::render
