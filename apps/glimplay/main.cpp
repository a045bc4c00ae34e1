// glimplay: the command line of the Glimmora movie player.
#include <cstdio>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "movie_file.h"
#include "movie_summary.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct InfoOptions {
  std::string movie;
  bool json = false;
  bool tags = false;
};

int RunInfo(const InfoOptions& options) {
  glimplay::MovieFile file;
  std::string error;
  glim::MovieStream stream;
  if (!glimplay::ReadMovieFile(options.movie, &file, &error) ||
      !glimplay::OpenMovie(file, &stream, &error)) {
    std::cerr << "glimplay: " << error << "\n";
    return kExitFailed;
  }
  glimplay::MovieSummary summary =
      glimplay::SummarizeMovie(&stream, static_cast<int64_t>(file.bytes.size()));
  if (options.json) {
    std::cout << glimplay::SummaryToJson(summary, options.tags).dump(2) << "\n";
  } else {
    std::cout << glimplay::SummaryToText(file.path, summary, options.tags);
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"glimplay: plays, inspects and renders Glimmora movies (.glm)", "glimplay"};
  app.require_subcommand(1);

  InfoOptions info;
  CLI::App* infoCommand = app.add_subcommand("info", "Show a movie's header, frames and tags");
  infoCommand->add_option("MOVIE", info.movie, "The movie file")->required();
  infoCommand->add_flag("--json", info.json, "Print one JSON object");
  infoCommand->add_flag("--tags", info.tags, "List every tag with its decoded fields");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  if (*infoCommand) return RunInfo(info);
  return kExitUsage;
}
