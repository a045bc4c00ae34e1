// help-to-man: writes a tool's manual page (roff, section 1) from the tool's own --help and
// --version, run at build time, so that the page always says what the tool says.
//
//   help-to-man TOOL OUTPUT.1 [--file PATH=TEXT ...] [--see-also PAGE ...]
//
// --file adds PATH to the page's FILES section with TEXT beside it (installed documents, by their
// full paths under the configured prefix, which the install replaces with the prefix it installs
// to); --see-also names another page ("glmc(1)") in SEE ALSO.
//
// The page holds the tool's help and, for a tool with commands, each command's help (TOOL
// COMMAND --help) in a section of its own. The help is read in CLI11's layout: a description
// line, "Usage: ...", groups such as "Options:" whose entries start two spaces in, with their
// description in a second column or on lines indented further, and a closing text: its lines
// are joined into paragraphs, except lines indented by two spaces (examples), which stand as
// they are. A command's closing text follows its options.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/text_lines.h"
namespace {

struct Entry {
  std::string name;  // "-o,--output FILE.png REQUIRED"
  std::string text;
};

struct Group {
  std::string title;  // "Options"
  std::vector<Entry> entries;
};

struct Help {
  std::string description;
  std::string usage;  // after "Usage: "
  std::vector<Group> groups;
  std::string footer;
};

bool RunTool(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  size_t n;
  out->clear();
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  return pclose(pipe) == 0;
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void Join(std::string* text, const std::string& more) {
  if (more.empty()) return;
  if (!text->empty()) *text += ' ';
  *text += more;
}

Help ParseHelp(const std::string& text) {
  Help help;
  Group* group = nullptr;
  bool inFooter = false;
  for (const std::string& line : glimcli::SplitLines(text)) {
    if (line.empty()) {
      group = nullptr;
      inFooter = !help.groups.empty();
      if (inFooter && !help.footer.empty()) help.footer += '\n';
      continue;
    }
    if (line.rfind("Usage: ", 0) == 0) {
      help.usage = line.substr(7);
    } else if (line[0] != ' ' && line.back() == ':' && line.find(' ') == std::string::npos) {
      help.groups.push_back({line.substr(0, line.size() - 1), {}});
      group = &help.groups.back();
    } else if (group && line.rfind("  ", 0) == 0 && line[2] != ' ') {
      size_t gap = line.find("  ", 2);
      group->entries.push_back({line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2),
                                gap == std::string::npos ? "" : Trimmed(line.substr(gap))});
    } else if (group && !group->entries.empty()) {
      Join(&group->entries.back().text, Trimmed(line));  // a description's next line
    } else if (inFooter) {
      help.footer += line + '\n';  // laid out by FooterRoff
    } else {
      Join(&help.description, Trimmed(line));
    }
  }
  return help;
}

// Text for roff: backslashes escaped, dashes that start a word (option names) as minus signs,
// and a line never starting with a control character.
std::string Roff(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') out += "\\e";
    else if (c == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '-' || text[i - 1] == ','))
      out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// The closing text's raw lines as roff: prose lines joined into paragraphs, lines indented by two
// spaces kept as they are (examples to paste).
std::string FooterRoff(const std::string& footer) {
  std::string out, paragraph;
  bool literal = false;
  auto endParagraph = [&] {
    if (!paragraph.empty()) out += ".PP\n" + Roff(paragraph) + "\n";
    paragraph.clear();
  };
  for (const std::string& line : glimcli::SplitLines(footer)) {
    bool example = line.rfind("  ", 0) == 0;
    if (example != literal) {
      if (example) {
        endParagraph();
        out += ".PP\n.nf\n";
      } else {
        out += ".fi\n";
      }
      literal = example;
    }
    if (example) {
      out += Roff(line.substr(2)) + "\n";
    } else if (Trimmed(line).empty()) {
      endParagraph();
    } else {
      Join(&paragraph, Trimmed(line));
    }
  }
  if (literal) out += ".fi\n";
  endParagraph();
  return out;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The tool's own groups are sections (OPTIONS); a command's are headings within its section.
void WriteGroups(std::ostream& page, const Help& help, bool ofCommand) {
  for (const Group& group : help.groups) {
    if (group.title == "Subcommands") continue;  // each has a section of its own
    page << (ofCommand ? ".PP\n.I " + Roff(group.title) : ".SH " + Roff(Upper(group.title))) << "\n";
    for (const Entry& entry : group.entries)
      page << ".TP\n.B " << Roff(entry.name) << "\n" << Roff(entry.text) << "\n";
  }
}

const Group* FindGroup(const Help& help, const std::string& title) {
  for (const Group& group : help.groups)
    if (group.title == title) return &group;
  return nullptr;
}

}  // namespace

// The FILES and SEE ALSO sections: "PATH=TEXT" entries and page names.
struct Extras {
  std::vector<Entry> files;
  std::vector<std::string> seeAlso;
};

bool ParseExtras(int argc, char** argv, Extras* extras) {
  for (int i = 3; i < argc; i += 2) {
    std::string option = argv[i];
    if (i + 1 >= argc) return false;
    std::string value = argv[i + 1];
    size_t equals = value.find('=');
    if (option == "--file" && equals != std::string::npos && equals > 0) {
      extras->files.push_back({value.substr(0, equals), value.substr(equals + 1)});
    } else if (option == "--see-also") {
      extras->seeAlso.push_back(value);
    } else {
      return false;
    }
  }
  return true;
}

void WriteExtras(std::ostream& page, const Extras& extras) {
  if (!extras.files.empty()) {
    page << ".SH FILES\n";
    for (const Entry& file : extras.files) page << ".TP\n.I " << Roff(file.name) << "\n" << Roff(file.text) << "\n";
  }
  if (!extras.seeAlso.empty()) {
    page << ".SH SEE ALSO\n";
    for (size_t i = 0; i < extras.seeAlso.size(); ++i) {
      const std::string& name = extras.seeAlso[i];
      size_t paren = name.find('(');
      std::string section = paren == std::string::npos ? "" : name.substr(paren);
      page << ".BR " << Roff(name.substr(0, paren)) << " \"" << section
           << (i + 1 < extras.seeAlso.size() ? "," : "") << "\"\n";
    }
  }
}

int main(int argc, char** argv) {
  Extras extras;
  if (argc < 3 || !ParseExtras(argc, argv, &extras)) {
    std::cerr << "usage: help-to-man TOOL OUTPUT.1 [--file PATH=TEXT ...] [--see-also PAGE ...]\n";
    return 2;
  }
  const std::string tool = argv[1];
  std::string helpText, version;
  if (!RunTool("'" + tool + "' --help", &helpText) || !RunTool("'" + tool + "' --version", &version)) {
    std::cerr << "help-to-man: " << tool << " --help or --version failed\n";
    return 1;
  }
  std::vector<std::string> versionLines = glimcli::SplitLines(version);
  version = versionLines.empty() ? "" : Trimmed(versionLines[0]);
  Help help = ParseHelp(helpText);
  std::string name = version.substr(0, version.find(' '));
  std::string summary = help.description;
  if (summary.rfind(name + ": ", 0) == 0) summary = summary.substr(name.size() + 2);

  std::ofstream page(argv[2]);
  page << ".TH " << Upper(name) << " 1 \"\" \"" << Roff(version) << "\" \"User Commands\"\n";
  page << ".SH NAME\n" << Roff(name) << " \\- " << Roff(summary) << "\n";
  page << ".SH SYNOPSIS\n" << Roff(help.usage) << "\n";
  page << ".SH DESCRIPTION\n" << Roff(name) << " " << Roff(summary) << ".\n";
  WriteGroups(page, help, false);
  if (const Group* commands = FindGroup(help, "Subcommands")) {
    page << ".SH COMMANDS\n";
    for (const Entry& command : commands->entries) {
      std::string commandHelp;
      if (!RunTool("'" + tool + "' " + command.name + " --help", &commandHelp)) {
        std::cerr << "help-to-man: " << tool << " " << command.name << " --help failed\n";
        return 1;
      }
      Help sub = ParseHelp(commandHelp);
      page << ".SS " << Roff(sub.usage) << "\n" << Roff(sub.description) << "\n";
      WriteGroups(page, sub, true);
      if (!sub.footer.empty()) page << FooterRoff(sub.footer);
    }
  }
  if (!help.footer.empty()) page << ".SH NOTES\n" << FooterRoff(help.footer);
  WriteExtras(page, extras);
  page.close();
  if (!page) {
    std::cerr << "help-to-man: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
