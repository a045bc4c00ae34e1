// A FontService that draws nothing and records every question and text output, for the exact
// cases of the device-font path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "surface/font_service.h"

namespace glim {

struct RecordedTextOutput {
  LogicalFont font;
  SPoint origin;
  std::vector<uint8_t> codes;
  bool wideCodes = false;
  std::vector<int32_t> advances;
  uint32_t colour = 0;
  SRect clip{};
};

class RecordingFontService : public FontService {
 public:
  // Families answered as installed; the average character width of every font made (pixels).
  std::set<std::string> installed;
  int32_t averageWidth = 7;

  std::vector<std::string> questions;      // FamilyInstalled arguments, in order
  std::vector<LogicalFont> created;        // CreateFont descriptions, in order
  std::vector<RecordedTextOutput> outputs;
  // What happened in which order: "installed?", "create", "output".
  std::vector<std::string> events;
  // Called at every text output before it is recorded (to look at the surface then).
  std::function<void()> beforeOutput;

  bool FamilyInstalled(const char* faceName) override {
    questions.push_back(faceName);
    events.push_back("installed?");
    return installed.count(faceName) != 0;
  }

  std::unique_ptr<SystemFont> CreateFont(const LogicalFont& description) override {
    created.push_back(description);
    events.push_back("create");
    return std::make_unique<Font>(this, description);
  }

 private:
  class Font : public SystemFont {
   public:
    Font(RecordingFontService* owner, const LogicalFont& description)
        : owner_(owner), description_(description) {}
    int32_t AverageCharWidth() const override {
      return description_.width ? description_.width : owner_->averageWidth;
    }
    void DrawCodes(const TextTarget& target, const SPoint& origin, const TextRunOutput& run,
                   uint32_t colour) override {
      if (owner_->beforeOutput) owner_->beforeOutput();
      RecordedTextOutput out;
      out.font = description_;
      out.origin = origin;
      out.codes.assign(run.codes, run.codes + run.byteCount);
      out.wideCodes = run.wideCodes;
      out.advances.assign(run.advances, run.advances + run.advanceCount);
      out.colour = colour;
      out.clip = target.clip;
      owner_->outputs.push_back(out);
      owner_->events.push_back("output");
    }

   private:
    RecordingFontService* owner_;
    LogicalFont description_;
  };
};

}  // namespace glim
