// The commands tell what the engine dropped at its limits: a warning line per kind on standard
// error, and the `limits` array of `info --json`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "author/button_writer.h"
#include "author/movie_writer.h"
#include "author/shape_writer.h"
#include "display/display_list.h"
#include "support/command.h"

namespace glim {
namespace {

using testing::CommandRun;

// Frame 0 queues 18 action lists (2 too many), shows a gradient of 10 colours (2 too many, met
// only when drawing) and places an empty square 6 times past the object cap.
std::vector<uint8_t> MovieOverItsLimits() {
  MovieWriter movie;
  movie.SetFrameRect({0, 320, 0, 320});
  std::vector<GradientEntry> entries;
  for (int i = 0; i < 10; ++i) entries.push_back({static_cast<uint8_t>(i * 25), MakeRgba(0, i * 25, 0)});
  const ShapeFill fills[] = {LinearGradientFill({}, entries)};
  ShapeRecordWriter records(1, 0);
  records.ChangeStyle({.moveTo = SPoint{0, 0}, .fill0 = 1});
  records.LineTo(320, 0);
  records.LineTo(320, 320);
  records.LineTo(0, 320);
  records.LineTo(0, 0);
  records.End();
  DefineShape(movie, 1, {0, 320, 0, 320}, fills, {}, records);
  ShapeRecordWriter nothing(0, 0);
  nothing.End();
  DefineShape(movie, 2, {0, 320, 0, 320}, {}, {}, nothing);  // draws nothing
  movie.PlaceObject(1, 40000, {});
  const int32_t cap = DisplayList::kMaxObjectBlocks * DisplayList::kObjectsPerBlock;
  for (int32_t i = 1; i < cap + 6; ++i) movie.PlaceObject(2, i, {});
  ActionListWriter actions;
  actions.Stop();
  actions.End();
  for (int i = 0; i < 18; ++i) DoAction(movie, actions);
  movie.ShowFrame();
  movie.End();
  return movie.Finish();
}

class GlimplayLimits : public ::testing::Test {
 protected:
  // Runs glimplay with standard output and standard error apart.
  CommandRun Run(const std::string& arguments, std::string* err) {
    CommandRun run = testing::RunShell(std::string(GLIMPLAY_CLI) + " " + arguments + " 2>" +
                                       scratch_.Path("stderr"));
    std::vector<uint8_t> bytes = scratch_.Read("stderr");
    err->assign(bytes.begin(), bytes.end());
    return run;
  }
  testing::ScratchDir scratch_{"glimplay-limits"};
  std::string movie_ = scratch_.Write("over.glm", MovieOverItsLimits());
};

const std::string kActionsLine =
    ": warning: 2 action lists not queued (frame_actions): one frame queues at most 16 DoAction "
    "tags; further ones are not run\n";
const std::string kObjectsLine =
    ": warning: 6 placements dropped (placed_objects): the display holds at most 16384 placed "
    "objects; further placements show nothing\n";
const std::string kGradientLine =
    ": warning: 2 colour entries dropped (gradient_colours): a gradient holds at most 8 colour "
    "entries; the further ones are read past\n";

TEST_F(GlimplayLimits, InfoListsWhatReadingAndPlacingDropped) {
  std::string err;
  CommandRun run = Run("info --json " + movie_, &err);
  ASSERT_EQ(run.status, 0) << err;
  nlohmann::json limits = nlohmann::json::parse(run.out)["limits"];
  // Info draws nothing: the gradient's colours are not seen.
  const nlohmann::json expected = {
      {{"kind", "frame_actions"}, {"count", 2}, {"limit", 16},
       {"description", "one frame queues at most 16 DoAction tags; further ones are not run"}},
      {{"kind", "placed_objects"}, {"count", 6}, {"limit", 16384},
       {"description", "the display holds at most 16384 placed objects; further placements show nothing"}},
  };
  EXPECT_EQ(limits, expected);
  EXPECT_EQ(err, "glimplay: " + movie_ + kActionsLine + "glimplay: " + movie_ + kObjectsLine);

  // A movie within every limit has an empty list and no warnings.
  MovieWriter plain;
  plain.ShowFrame();
  plain.End();
  std::string plainPath = scratch_.Write("plain.glm", plain.Finish());
  run = Run("info --json " + plainPath, &err);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(nlohmann::json::parse(run.out)["limits"], nlohmann::json::array());
  EXPECT_EQ(err, "");
}

TEST_F(GlimplayLimits, RenderAndExportWarnOncePerKindUnlessQuiet) {
  const std::string all = "glimplay: " + movie_ + kActionsLine + "glimplay: " + movie_ +
                          kGradientLine + "glimplay: " + movie_ + kObjectsLine;
  std::string err;
  CommandRun run = Run("render --width 16 -o " + scratch_.Path("f.png") + " " + movie_, &err);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(err, all);
  run = Run("export --width 16 -o " + scratch_.Path("e%d.png") + " " + movie_, &err);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(err, all);
  run = Run("render -q --width 16 -o " + scratch_.Path("q.png") + " " + movie_, &err);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace glim
