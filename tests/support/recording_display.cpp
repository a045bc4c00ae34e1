/*
 * Turns each MovieDisplay call into one line of text, appended to calls in call order, so a test
 * can compare the whole sequence. Format goes through snprintf into 160 bytes, so a longer line is
 * cut at 159 characters.
 */
#include "support/recording_display.h"

#include <cstdio>

namespace glim::testing {

namespace {
std::string Format(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}
}  // namespace

void RecordingDisplay::Place(Character* character, uint32_t key, const Matrix2D& m) {
  // The type goes through int16_t so it prints as a signed number; keys print as 8 hex digits.
  calls.push_back(Format("place id=%u type=%d key=%08x tx=%d ty=%d", unsigned{character->id},
                         int{static_cast<int16_t>(character->type)}, key, m.tx, m.ty));
}

void RecordingDisplay::Remove(uint32_t key) { calls.push_back(Format("remove key=%08x", key)); }

void RecordingDisplay::ClearAll() { calls.push_back("clear"); }

void RecordingDisplay::SetBackgroundColor(Rgba color, int priority) {
  calls.push_back(Format("background %08x priority=%d", color, priority));
}

void RecordingDisplay::ForgetCharacter(const Character* character) {
  calls.push_back(Format("forget id=%u", unsigned{character->id}));
}

}  // namespace glim::testing
