#include "common/command_line.h"

#include <iostream>

#include "common/exit_status.h"
#include "common/option_values.h"
#include "common/version.h"

namespace glimcli {
namespace {

// The deepest command the arguments reached ("render" in "glimplay render ..."), or null.
const CLI::App* ChosenCommand(const CLI::App& app) {
  const CLI::App* chosen = nullptr;
  for (const CLI::App* command : app.get_subcommands())
    if (command->parsed()) chosen = command;
  return chosen;
}

std::string CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return ListOfChoices(names);
}

// The text after "PREFIX" in `message`, or empty when it does not start so.
std::string After(const std::string& message, const std::string& prefix) {
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : "";
}

// The first word of `text`: an option or argument name.
std::string FirstWord(const std::string& text) { return text.substr(0, text.find_first_of(" :")); }

std::string RequiredMessage(const CLI::App& app, const std::string& what) {
  std::string name = what.substr(0, what.find(" is required"));
  if (name == "A subcommand" && !app.remaining().empty())
    return "there is no command '" + app.remaining().front() + "'; the commands are " +
           CommandNames(app);
  if (name == "A subcommand")
    return "a command is needed: " + CommandNames(app) + " (see '" + app.get_name() + " --help')";
  if (!name.empty() && name[0] == '-') return "the option " + name + " is required";
  return "the " + name + " argument is missing";
}

std::string ExtrasMessage(const CLI::App& app, const CLI::App* command, const std::string& what) {
  std::string extras = what.substr(what.find(": ") + 2);
  std::string first = FirstWord(extras);
  std::string help = "'" + app.get_name() + (command ? " " + command->get_name() : "") + " --help'";
  if (!first.empty() && first[0] == '-' && first != "-")
    return "there is no option " + first + " (" + help + " lists them)";
  if (!command) return "there is no command '" + first + "'; the commands are " + CommandNames(app);
  return "unexpected argument '" + first + "' (" + help + " shows the usage)";
}

std::string MismatchMessage(const std::string& what) {
  std::string name = FirstWord(what);
  if (what.find("At Most") != std::string::npos) return name + " is given more than once";
  // "Expected exactly 1 arguments to --width, got 0", "--width: 1 required INT missing"
  size_t to = what.find(" arguments to ");
  if (to != std::string::npos) name = FirstWord(what.substr(to + 14));
  return name + " needs a value";
}

// Breaks one line into lines of at most `width` characters at spaces (a longer word stands alone).
std::string WrapLine(const std::string& text, size_t width) {
  std::string out;
  size_t lineStart = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end - lineStart > width && at > lineStart) {
      out.back() = '\n';  // the space before this word
      lineStart = at;
    }
    out.append(text, at, end - at);
    if (end < text.size()) out += ' ';
    at = end + 1;
  }
  return out;
}

// Wraps each line of `text` to `width`; a line that starts with two spaces (an example to paste)
// stands as it is.
std::string Wrap(const std::string& text, size_t width) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t newline = text.find('\n', start);
    std::string line = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
    out += line.rfind("  ", 0) == 0 ? line : WrapLine(line, width);
    if (newline == std::string::npos) return out;
    out += '\n';
    start = newline + 1;
  }
}

// CLI11's layout, with descriptions and the footer wrapped to the help's width (CLI11 indents
// the lines after a description's first).
class WrappingFormatter : public CLI::Formatter {
 public:
  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrap(option->get_description(), kHelpWidth - get_column_width());
  }
  std::string make_footer(const CLI::App* app) const override {
    std::string footer = app->get_footer();
    return footer.empty() ? footer : Wrap(footer, kHelpWidth) + "\n";
  }
};

}  // namespace

void SetUpCommandLine(CLI::App* app) {
  app->formatter(std::make_shared<WrappingFormatter>());
  app->set_version_flag("--version", app->get_name() + " " + GlimPlayVersion(),
                        "Print the version and exit");
}

std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App* command = ChosenCommand(app);
  std::string what = error.what();
  std::string sentence;
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    sentence = RequiredMessage(app, what);
  } else if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    sentence = ExtrasMessage(app, command, what);
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    sentence = MismatchMessage(what);
  } else if (std::string value = After(what, "Could not convert: "); !value.empty()) {
    size_t equals = value.find(" = ");
    sentence = value.substr(0, equals) + " cannot take the value '" +
               (equals == std::string::npos ? "" : value.substr(equals + 3)) + "'";
  } else if (dynamic_cast<const CLI::ValidationError*>(&error)) {
    // "NAME: must be ...", as the checks of option_values.h word it.
    size_t colon = what.find(": ");
    sentence = colon == std::string::npos ? what : what.substr(0, colon) + " " + what.substr(colon + 2);
  } else {
    sentence = what;
    if (!sentence.empty()) sentence[0] = static_cast<char>(std::tolower(sentence[0]));
  }
  return (command ? command->get_name() + ": " : "") + sentence;
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion& version) {
    // Not through CLI11's exit(), which flushes at once: a failed write is found at the end,
    // with its reason, by FinishStandardOutput.
    std::cout << version.what() << "\n";
    return kExitOk;
  } catch (const CLI::Success& success) {
    app.exit(success);  // help on standard output
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    std::cerr << app.get_name() << ": " << UsageMessage(app, error) << "\n";
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace glimcli
