// Parsing a tool's command line with CLI11, with messages that read the same in every tool:
// each starts with the tool's name and reads as a sentence
// ("glimplay: render: --width must be a whole number from 1 to 16384, not 'abc'").
//
// Usage: CLI::App app{"...", "glimplay"};
//        SetUpCommandLine(&app);  then add commands and options (checks from option_values.h);
//        if (std::optional<int> status = ParseCommandLine(app, argc, argv)) return *status;
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace glimcli {

// Help text wrapped to kHelpWidth columns, and --version, which prints "NAME VERSION" (the app's
// name, the project's version). Call it before adding commands: they take the help's layout
// from the app when they are added.
void SetUpCommandLine(CLI::App* app);

constexpr size_t kHelpWidth = 100;

// Parses the arguments. Empty when the tool should go on; otherwise the exit status to return
// at once: 0 after --help or --version (printed on standard output), 2 after bad usage (a
// message on standard error).
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

// The message for a refused command line, without the tool's name: the command it concerns,
// then a sentence.
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error);

}  // namespace glimcli
