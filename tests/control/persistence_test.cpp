// Settings saved to and restored from property bags (a page's parameters) and streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "control/control_fixture.h"
#include "control/page_parameters.h"
#include "display/view_transform.h"
#include "platform/component/persist.h"

namespace glim::testing {
namespace {

// Widens byte by byte, which keeps only ASCII text intact; every name passed here is ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Each pair is written as a text variant, so the control's own parsing of page text is what the
// tests exercise. If the bag cannot be made, a failure is recorded and the empty pointer is
// returned.
RefPtr<MemoryPropertyBag> Bag(std::initializer_list<std::pair<std::string, std::string>> values) {
  RefPtr<MemoryPropertyBag> bag;
  if (MemoryPropertyBag::Create(&bag) != S_OK) {
    ADD_FAILURE() << "no property bag";
    return bag;
  }
  for (const auto& [name, text] : values) {
    Variant v = VariantFromUtf8(text);
    EXPECT_EQ(bag->Write(Wide(name).c_str(), &v), S_OK) << name;
    VariantClear(&v);
  }
  return bag;
}

// The ASSERTs return only from this helper, so the calling test goes on after a failure.
void LoadBag(EmbeddedControl& host, PropertyBag* bag) {
  RefPtr<PersistPropertyBag> persist;
  ASSERT_EQ(Query(host.control.Get(), &persist), S_OK);
  ASSERT_EQ(persist->Load(bag), S_OK);
}

// The bag a save writes, as "Name=Text" in the order written (booleans as True/False).
std::vector<std::string> SavedBag(EmbeddedControl& host) {
  RefPtr<MemoryPropertyBag> bag;
  RefPtr<PersistPropertyBag> persist;
  std::vector<std::string> lines;
  if (MemoryPropertyBag::Create(&bag) != S_OK || Query(host.control.Get(), &persist) != S_OK) {
    ADD_FAILURE() << "no property bag, or the control cannot save to one";
    return lines;
  }
  EXPECT_EQ(persist->Save(bag.Get(), true, true), S_OK);
  for (size_t i = 0; i < bag->Count(); ++i) {
    Variant text;
    // Converting every value to text lets booleans, numbers and text be compared as one
    // "Name=Text" form.
    EXPECT_EQ(VariantChangeType(&text, bag->ValueAt(i), VarType::String), S_OK);
    lines.push_back(StringToUtf8(bag->NameAt(i).c_str(), static_cast<uint32_t>(bag->NameAt(i).size())) + "=" +
                    StringToUtf8(text.text));
    VariantClear(&text);
  }
  return lines;
}

TEST(PropertyBag, DefaultsSaveAsThese) {
  EmbeddedControl host;
  // The extents save as 0 because the control was never sized. BGColor, Scale and SAlign are
  // absent until something sets them.
  EXPECT_EQ(SavedBag(host), (std::vector<std::string>{"_ExtentX=0", "_ExtentY=0", "Movie=", "Loop=True",
                                                      "Play=False", "Quality=AutoLow", "DeviceFont=False",
                                                      "Menu=True"}));
}

TEST(PropertyBag, PageParametersLoadAndSaveBack) {
  EmbeddedControl host;
  // Names and values are matched in any case ("movie", "LOOP", "BEST"). "0" and "false" both read
  // as false, and "#ff8000" is hex after an optional hash.
  LoadBag(host, Bag({{"movie", "intro.glm"}, {"LOOP", "false"}, {"Play", "0"}, {"BGColor", "#ff8000"},
                     {"Quality", "BEST"}, {"Scale", "NoBorder"}, {"SAlign", "left"},
                     {"DeviceFont", "true"}, {"Menu", "false"}})
                    .Get());
  PlayerView& view = host.object->View();
  EXPECT_EQ(*host.object->MovieLocation(), "intro.glm");
  EXPECT_EQ(view.display.BackgroundColour(), MakeRgba(255, 128, 0));
  EXPECT_EQ(view.BestQuality(), 1);
  EXPECT_EQ(view.ScaleAlign(), kScaleNoBorder | kAlignLeft | kAlignTop);  // "left" holds a t
  // "BEST" saves back as "High", and "left" saves as "LT" because the t also sets top alignment.
  EXPECT_EQ(SavedBag(host), (std::vector<std::string>{"_ExtentX=0", "_ExtentY=0", "Movie=intro.glm",
                                                      "Loop=False", "Play=False", "BGColor=FF8000",
                                                      "Quality=High", "Scale=NoBorder", "SAlign=LT",
                                                      "DeviceFont=True", "Menu=False"}));
}

TEST(PropertyBag, OddValuesChangeNothingTheyCannotMean) {
  EmbeddedControl host;
  // This setting is made first to prove that an unreadable Scale leaves it as it was.
  host.object->View().SetScaleAlign(kScaleExactFit | kAlignRight);
  LoadBag(host, Bag({{"Movie", ""}, {"SRC", "fallback.glm"}, {"BGColor", "12345"}, {"Quality", "ultra"},
                     {"Scale", "stretch"}, {"Loop", "maybe"}})
                    .Get());
  PlayerView& view = host.object->View();
  EXPECT_EQ(*host.object->MovieLocation(), "fallback.glm");  // an empty Movie defers to SRC
  EXPECT_EQ(view.display.BackgroundPriority(), 0);           // five characters are ignored
  // "ultra" is not read, so Quality keeps its AutoLow default.
  EXPECT_EQ(view.AutoQuality(), 1);
  EXPECT_EQ(view.ScaleAlign(), kScaleExactFit | kAlignRight);
  // "maybe" is not a boolean, so Loop keeps its default of on.
  EXPECT_EQ(view.Loop(), 1);

  // Loading into the same host, after the first load, shows that a later bag overrides only the
  // names it holds.
  LoadBag(host, Bag({{"Scale", "showall"}, {"BGColor", "zz00FFxx"}}).Get());
  EXPECT_EQ(view.ScaleAlign(), 0u);  // Scale replaces the whole word: centred again
  // The pairs read as zz→0, 00→0 and FF→255, giving red 0, green 0, blue 255.
  EXPECT_EQ(view.display.BackgroundColour(), MakeRgba(0, 0, 255));  // non-hex digits count as 0
}

// The warnings about page parameters tell what the load does: a value "ignored" leaves every
// setting at its default, one "read as X" saves back as X, one without a warning is taken.
TEST(PropertyBag, ParameterWarningsSayWhatTheLoadDoes) {
  // The defaults come from a control that loaded nothing, in its own scope, so they are not shared
  // with any case.
  std::vector<std::string> defaults;
  {
    EmbeddedControl fresh;
    defaults = SavedBag(fresh);
  }
  const std::pair<std::string, std::string> cases[] = {
      {"Quality", "ultra"}, {"Loop", "maybe"},     {"Scale", "stretch"},   {"SAlign", "xyz"},
      {"BGColor", "red"},   {"SAlign", "left"},    {"BGColor", "ff8000aa"}, {"BGColor", "#zz80g0"},
      {"Quality", "best"},  {"SAlign", "bR"},      {"Menu", "0"},
  };
  // Each case uses a new control, so the single parameter is the only thing that can change the
  // saved bag.
  for (const auto& [name, value] : cases) {
    EmbeddedControl host;
    LoadBag(host, Bag({{name, value}}).Get());
    std::vector<std::string> saved = SavedBag(host);
    std::vector<std::string> warnings = PageParameterWarnings({{name, value}});
    ASSERT_LE(warnings.size(), 1u);
    std::string warning = warnings.empty() ? "" : warnings[0];
    const std::string readAs = "the player reads it as ";
    if (warning.find("the player ignores it") != std::string::npos) {
      EXPECT_EQ(saved, defaults) << warning;
    } else if (size_t at = warning.find(readAs); at != std::string::npos) {
      // The word after "the player reads it as " is cut at the next space. A reading of "LT" for
      // SAlign, for example, must appear as "SAlign=LT" among the saved lines.
      std::string reading = warning.substr(at + readAs.size());
      reading = reading.substr(0, reading.find(' '));
      EXPECT_NE(std::find(saved.begin(), saved.end(), name + "=" + reading), saved.end()) << warning;
    } else {
      EXPECT_EQ(warning, "") << name << "=" << value;
      EXPECT_NE(saved, defaults) << name << "=" << value;
    }
  }
}

// The record after the framework's: signature, 16 bytes of settings, the location.
std::vector<uint8_t> SavedStream(EmbeddedControl& host) {
  RefPtr<MemoryStream> stream;
  RefPtr<PersistStreamInit> persist;
  if (MemoryStream::Create(&stream) != S_OK || Query(host.control.Get(), &persist) != S_OK) {
    ADD_FAILURE() << "no stream, or the control cannot save to one";
    return {};
  }
  EXPECT_EQ(persist->Save(stream.Get(), true), S_OK);
  return stream->Bytes();
}

// Returns the first failure among making the stream, finding the interface and loading. The bytes
// are moved into the stream.
HResult LoadStream(EmbeddedControl& host, std::vector<uint8_t> bytes) {
  RefPtr<MemoryStream> stream;
  if (HResult made = MemoryStream::Create(&stream, std::move(bytes)); made != S_OK) return made;
  RefPtr<PersistStreamInit> persist;
  if (HResult found = Query(host.control.Get(), &persist); found != S_OK) return found;
  return persist->Load(stream.Get());
}

TEST(BinaryRecord, WritesEveryFieldInPlace) {
  EmbeddedControl host;
  ASSERT_EQ(host.object->SetMovie("a.glm"), S_OK);
  ASSERT_EQ(host.Put("BackgroundColor", VariantFromI4(0x102030)), S_OK);
  ASSERT_EQ(host.Put("Quality", VariantFromI4(1)), S_OK);
  ASSERT_EQ(host.Put("ScaleMode", VariantFromI4(2)), S_OK);
  ASSERT_EQ(host.Put("AlignMode", VariantFromI4(9)), S_OK);
  host.object->View().SetMenuEnabled(false);
  // Offsets used below: the signature is at 16, play on load at 21 and the length at 36. The
  // scale/align byte is ScaleMode in the low four bits and AlignMode in the high four: 2 | 9 << 4
  // = 0x92. The length 5 counts the text's characters without the final 0.
  std::vector<uint8_t> expected = {
      0x21, 0x43, 0x34, 0x12, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // framework: signature, 8, extent
      0x4E, 0x61, 0xBC, 0x00,                                       // 12345678
      1, 1, 0, 0,                                                   // loop, play on load, reserved
      0x10, 0x20, 0x30, 0xFF,                                       // background Rgba
      3, 0,                                                         // priority
      0x04,                                                         // flags: menu off
      1,                                                            // high quality
      0x92, 0x00, 0, 0,                                             // scale/align, reserved
      5, 0, 0, 0, 'a', '.', 'g', 'l', 'm', 0};
  EXPECT_EQ(SavedStream(host), expected);

  EmbeddedControl other;
  // Loading the record into a new control and saving it again must reproduce every byte.
  ASSERT_EQ(LoadStream(other, expected), S_OK);
  EXPECT_EQ(SavedStream(other), expected);
}

TEST(BinaryRecord, ABadSignatureChangesNothingAndATruncatedOneKeepsWhatItRead) {
  EmbeddedControl host;
  std::vector<uint8_t> record = SavedStream(host);
  // Flipping the first signature byte fails the load with E_UNEXPECTED.
  record[16] ^= 0xFF;
  EXPECT_EQ(LoadStream(host, record), E_UNEXPECTED);

  EmbeddedControl source;
  source.object->View().SetLoop(false);
  ASSERT_EQ(source.object->SetMovie("kept.glm"), S_OK);
  std::vector<uint8_t> truncated = SavedStream(source);
  // Cutting three bytes drops the final 0 and the last two characters of "kept.glm".
  truncated.resize(truncated.size() - 3);  // the location is cut
  EXPECT_TRUE(Failed(LoadStream(host, truncated)));
  EXPECT_EQ(host.object->View().Loop(), 0);  // the settings before it were applied
  EXPECT_FALSE(host.object->MovieLocation().has_value());
}

TEST(BinaryRecord, ALengthOfZeroKeepsTheLocationAndAHugeOneIsRefused) {
  EmbeddedControl host;
  ASSERT_EQ(host.object->SetMovie("before.glm"), S_OK);
  EmbeddedControl empty;
  // An empty control saves a length of 0, and loading that keeps the location already set.
  ASSERT_EQ(LoadStream(host, SavedStream(empty)), S_OK);
  EXPECT_EQ(*host.object->MovieLocation(), "before.glm");

  std::vector<uint8_t> forged = SavedStream(empty);
  // This writes 0x7FFFFFFF, little-endian, into the length at offsets 36 to 39.
  forged[36] = 0xFF, forged[37] = 0xFF, forged[38] = 0xFF, forged[39] = 0x7F;
  EXPECT_EQ(LoadStream(host, forged), E_OUTOFMEMORY);
  EXPECT_EQ(*host.object->MovieLocation(), "before.glm");
}

TEST(BinaryRecord, PlayOnLoadIsSavedNotTheRunningState) {
  EmbeddedControl host;  // never shown: stopped, but it would play on load
  std::vector<uint8_t> record = SavedStream(host);
  // Offset 21 is the play-on-load byte; it holds 1 even though the control never ran. The bag's
  // Play line is still False.
  EXPECT_EQ(record[21], 1);
  std::vector<std::string> bag = SavedBag(host);
  EXPECT_NE(std::find(bag.begin(), bag.end(), "Play=False"), bag.end());
}

}  // namespace
}  // namespace glim::testing
