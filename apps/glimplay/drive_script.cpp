/*
 * Turns a drive script into checked commands, and turns the same table, kVerbs, into the help
 * text, so the help and the parser cannot disagree. ParseDriveScript reads one line at a time.
 * SplitWords breaks the line into words, the first word picks a VerbSpec, and the word count is
 * checked against that spec. The leading integer arguments go through ParseInt into `a` and `b`,
 * and the remaining words become `text` and `values`. The first mistake stops parsing, and Message
 * prefixes the error with the 1-based line. A compile-time check keeps each row's usage words in
 * step with its argument counts.
 */
#include "drive_script.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>
#include <string>

namespace glimplay {
namespace {

// One row of the language. Arguments are taken in a fixed order: `numbers` integers, then the
// `text` word, then `values` further words.
struct VerbSpec {
  const char* name;
  DriveVerb verb;
  int numbers;     // how many integer arguments
  bool text;       // one text argument
  int values;      // further text arguments; -1: any number
  const char* arguments;  // as the help shows them
  const char* help;
};

// The language: the parser reads it and the help lists it, so the two cannot differ.
constexpr VerbSpec kVerbs[] = {
    {"wait", DriveVerb::Wait, 1, false, 0, "MS", "time passes: timers fire, frames advance at the movie's rate"},
    {"move", DriveVerb::Move, 2, false, 0, "X Y", "the pointer moves to client pixel (X, Y)"},
    {"down", DriveVerb::Down, 2, false, 0, "X Y",
     "the primary button goes down there and holds until the next up"},
    {"up", DriveVerb::Up, 2, false, 0, "X Y", "the primary button goes up there"},
    {"click", DriveVerb::Click, 2, false, 0, "X Y", "down, then up"},
    {"rclick", DriveVerb::RightClick, 2, false, 0, "X Y", "a right click: opens the context menu"},
    {"menu", DriveVerb::Menu, 0, true, 0, "TEXT-OR-ID",
     "chooses an item of the open menu by its id or its text (menu \"Zoom In\")"},
    {"resize", DriveVerb::Resize, 2, false, 0, "W H", "the window's client size"},
    {"snapshot", DriveVerb::Snapshot, 0, true, 0, "FILE.png", "writes the window's pixels"},
    {"state", DriveVerb::State, 0, false, 0, "", "prints the player's state"},
    {"set", DriveVerb::Set, 0, true, 1, "NAME VALUE", "sets a property by its automation name"},
    {"get", DriveVerb::Get, 0, true, 0, "NAME", "prints a property's value, or the call's result code"},
    {"call", DriveVerb::Call, 0, true, -1, "NAME [ARG...]", "calls a method by its automation name"},
    {"save-bag", DriveVerb::SaveBag, 0, false, 0, "", "prints the settings as a page stores them"},
    {"save-binary", DriveVerb::SaveBinary, 0, true, 0, "FILE", "saves the settings as a document stores them"},
    {"load-binary", DriveVerb::LoadBinary, 0, true, 0, "FILE", "loads settings saved that way"},
};

// The help names each argument the parser takes: one word a required argument, "[...]" any more.
constexpr bool HelpMatchesArguments(const VerbSpec& spec) {
  // Counts the word starts in the usage text. A word starting with '[' marks an open-ended tail
  // instead of a required argument. For example, "NAME [ARG...]" gives words 1 and any true, which
  // matches call's text 1 and values -1.
  int words = 0;
  bool any = false;
  for (const char* c = spec.arguments; *c; ++c) {
    // A word starts at the first character or right after a space. Only that first character is
    // inspected, so "[ARG...]" counts once, as the open-ended marker.
    if ((c == spec.arguments || c[-1] == ' ') && *c != ' ') {
      if (*c == '[') any = true;
      else ++words;
    }
  }
  return words == spec.numbers + (spec.text ? 1 : 0) + (spec.values > 0 ? spec.values : 0) &&
         any == (spec.values < 0);
}
// Compilation fails if any row's usage text names a different number of arguments than the parser
// will demand.
static_assert(std::all_of(std::begin(kVerbs), std::end(kVerbs), HelpMatchesArguments));

// Splits on blanks; a double-quoted word may hold blanks. False on an unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
  // The blanks are space, tab and carriage return, so lines ending in CRLF split the same way. A
  // quote is special only at the start of a word; a quote inside a word stays a literal character.
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      // An unclosed quote fails the whole line, and the caller reports it with the line number.
      if (close == std::string::npos) return false;
      word = line.substr(i + 1, close - i - 1);
      // Parsing resumes right after the closing quote. So `"a"b` gives the two words "a" and "b",
      // and `""` gives one empty word.
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words->push_back(word);
  }
  return true;
}

// std::from_chars accepts a leading '-' but no '+' and no blanks. A value outside int32 range
// yields an error code, so "99999999999" fails, and so does "12x" because not all of the text was
// consumed.
bool ParseInt(const std::string& text, int32_t* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string Message(int32_t line, const std::string& text) {
  return "line " + std::to_string(line) + ": " + text;
}

}  // namespace

std::string DriveScriptHelp() {
  // Each usage is padded to this column, and a longer usage still gets one space. For example, "
  // wait MS" is 9 characters, so 17 spaces follow it.
  constexpr size_t kColumn = 26;  // where the descriptions start
  std::string text;
  for (const VerbSpec& spec : kVerbs) {
    std::string usage = std::string("  ") + spec.name + (*spec.arguments ? " " : "") + spec.arguments;
    text += usage + std::string(usage.size() < kColumn ? kColumn - usage.size() : 1, ' ') + spec.help + "\n";
  }
  return text;
}

bool ParseDriveScript(std::istream& in, std::vector<DriveCommand>* commands, std::string* error) {
  std::string line;
  // Every line read, blank or comment included, advances `number`, so error messages point at the
  // real line of the file.
  for (int32_t number = 1; std::getline(in, line); ++number) {
    std::vector<std::string> words;
    if (!SplitWords(line, &words)) {
      *error = Message(number, "a quoted text is not closed");
      return false;
    }
    // Comments are detected only after splitting. An unclosed quote on a comment line is therefore
    // still an error, and a quoted first word starting with '#' also makes the line a comment.
    if (words.empty() || words[0][0] == '#') continue;
    const VerbSpec* spec = nullptr;
    // The names in the table are distinct, so at most one row matches.
    for (const VerbSpec& candidate : kVerbs)
      if (words[0] == candidate.name) spec = &candidate;
    if (!spec) {
      *error = Message(number, "unknown command '" + words[0] + "'");
      return false;
    }
    // The fixed argument count. For example, set needs 0+1+1 = 2 words and call needs 0+1+0 = 1.
    // `words` is non-empty here, so `words.size() - 1` cannot wrap.
    size_t expected = static_cast<size_t>(spec->numbers + (spec->text ? 1 : 0) + std::max(0, spec->values));
    // An open-ended verb (values -1) needs at least the fixed count; every other verb needs
    // exactly that count.
    bool countFits = spec->values < 0 ? words.size() - 1 >= expected : words.size() - 1 == expected;
    if (!countFits) {
      *error = Message(number, std::string("'") + spec->name + "' takes " + (spec->values < 0 ? "at least " : "") +
                                   std::to_string(expected) + " argument" + (expected == 1 ? "" : "s"));
      return false;
    }
    // Aggregate order: verb, line, a, b, text, values.
    DriveCommand command{spec->verb, number, 0, 0, {}, {}};
    // No row has more than two integer arguments, so two targets suffice.
    int32_t* numbers[] = {&command.a, &command.b};
    for (int k = 0; k < spec->numbers; ++k) {
      if (!ParseInt(words[1 + static_cast<size_t>(k)], numbers[k])) {
        *error = Message(number, "'" + words[1 + static_cast<size_t>(k)] + "' is not a whole number");
        return false;
      }
    }
    // Every verb that takes text has no integer arguments in the table, so its text is the first
    // argument.
    if (spec->text) command.text = words[1];
    for (size_t k = 2; spec->text && k < words.size(); ++k) command.values.push_back(words[k]);
    // Only wait's duration and resize's two sides are checked for negatives. Pointer coordinates
    // may be negative, and verbs without numbers keep `a` at 0.
    bool negative = command.a < 0 || (spec->verb == DriveVerb::Resize && command.b < 0);
    if ((spec->verb == DriveVerb::Wait || spec->verb == DriveVerb::Resize) && negative) {
      *error = Message(number, "a negative value is not allowed here");
      return false;
    }
    // The same 16384-pixel bound that the command line puts on --width and --height.
    if (spec->verb == DriveVerb::Resize && (command.a > 16384 || command.b > 16384)) {
      *error = Message(number, "the window may be at most 16384 pixels on a side");
      return false;
    }
    commands->push_back(command);
  }
  return true;
}

}  // namespace glimplay
