// The "General" property page driven as a user drives its dialog, over one and over several
// selected controls.
#include <gtest/gtest.h>

#include "control/control_fixture.h"
#include "control/property_page.h"
#include "platform/component/class_factory.h"
#include "platform/window_messages.h"
#include "support/player_fixture.h"

namespace glim::testing {
namespace {

const char kMovie[] = "https://pages.example/dir/movie.glm";

Variant Long(int32_t v) { return VariantFromI4(v); }

// Selects the hosts' controls on the page, with `extra` first when given.
void Select(GeneralPropertyPage& page, std::initializer_list<EmbeddedControl*> hosts, Unknown* extra = nullptr) {
  std::vector<Unknown*> objects;
  if (extra) objects.push_back(extra);
  for (EmbeddedControl* host : hosts) objects.push_back(host->control.Get());
  page.SetObjects(objects);
}

TEST(PropertyPage, TheDialogAndTheStringTable) {
  EXPECT_STREQ(ModuleString(kStringPlayerName), "Glimmora Player");
  EXPECT_STREQ(ModuleString(kStringPropertyPageName), "Glimmora Player Property Page");
  EXPECT_STREQ(ModuleString(kStringGeneral), "General");
  EXPECT_STREQ(ModuleString(kStringPropertiesCaption), "Glimmora Player Properties");
  EXPECT_STREQ(ModuleString(kStringPageTitle), "General Properties");
  EXPECT_STREQ(ModuleString(kStringPageDocumentation), "General properties for Glimmora Player");
  EXPECT_EQ(ModuleString(3), nullptr);

  // Every control the page keeps is in the dialog with a kind the page can serve, and the
  // labels stand where the dialog has them.
  EXPECT_EQ(kGeneralPageDialog.id, 2000);
  EXPECT_EQ(kGeneralPageDialog.width, 195);
  EXPECT_EQ(kGeneralPageDialog.height, 102);
  std::vector<int32_t> ids;
  std::vector<std::string> labels;
  for (const DialogControl& c : kGeneralPageDialog.controls) {
    if (c.id != kNoControlId) ids.push_back(c.id);
    if (c.kind == DialogControlKind::StaticText || c.kind == DialogControlKind::CheckBox) labels.push_back(c.text);
    EXPECT_EQ((c.style & kStyleTabStop) != 0, c.kind != DialogControlKind::StaticText) << c.id;
    EXPECT_EQ((c.style & kStyleBorder) != 0, c.kind == DialogControlKind::Edit) << c.id;
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{101, 201, 202, 207, 210, 211, 212, 213, 214, 215, 216}));
  EXPECT_EQ(labels, (std::vector<std::string>{"Movie URL", "Play", "Loop", "Scale", "Align", "Quality",
                                              "Background RGB"}));
  EXPECT_EQ(kGeneralPageDialog.controls[1].rect, (DialogRect{11, 12, 178, 14}));
  EXPECT_STREQ(kGeneralPageRecord.objectName, "Glimmora General Propery Page");
}

TEST(PropertyPage, LoadShowsTheFirstControlThatAnswersAndFillsTheListsOnce) {
  EmbeddedControl first, second;
  ASSERT_EQ(first.Put("Movie", VariantFromUtf8(kMovie)), S_OK);
  ASSERT_EQ(first.Put("Loop", VariantFromBool(false)), S_OK);
  ASSERT_EQ(first.Put("Quality", Long(3)), S_OK);
  ASSERT_EQ(first.Put("ScaleMode", Long(2)), S_OK);
  ASSERT_EQ(first.Put("AlignMode", Long(1 | 8)), S_OK);  // Left, Bottom
  ASSERT_EQ(first.Put("BackgroundColor", Long(0x00FF8000)), S_OK);
  ASSERT_EQ(second.Put("Quality", Long(0)), S_OK);

  GeneralPropertyPage page;
  EXPECT_TRUE(page.Items(kPageScale).empty());
  Select(page, {&first, &second}, first.events.Get());
  ASSERT_TRUE(page.LoadValues());
  EXPECT_FALSE(page.IsDirty());

  EXPECT_EQ(page.Items(kPageQuality), (std::vector<std::string>{"Low", "High", "AutoLow", "AutoHigh"}));
  EXPECT_EQ(page.Items(kPageScale), (std::vector<std::string>{"ShowAll", "NoBorder", "ExactFit"}));
  EXPECT_EQ(page.Items(kPageVerticalAlign), (std::vector<std::string>{"Center", "Top", "Bottom"}));
  EXPECT_EQ(page.Items(kPageHorizontalAlign), (std::vector<std::string>{"Center", "Left", "Right"}));
  EXPECT_EQ(page.Text(kPageMovie), kMovie);
  EXPECT_TRUE(page.Checked(kPagePlay));  // no window yet: plays when loaded
  EXPECT_FALSE(page.Checked(kPageLoop));
  EXPECT_EQ(page.Selection(kPageQuality), 3);
  EXPECT_EQ(page.Text(kPageQuality), "AutoHigh");
  EXPECT_EQ(page.Selection(kPageScale), 2);
  EXPECT_EQ(page.Selection(kPageHorizontalAlign), 1);
  EXPECT_EQ(page.Selection(kPageVerticalAlign), 2);
  EXPECT_TRUE(page.Checked(kPageBackground));
  EXPECT_EQ(page.Text(kPageRed), "255");
  EXPECT_EQ(page.Text(kPageGreen), "128");
  EXPECT_EQ(page.Text(kPageBlue), "0");

  // Loading again does not fill the lists twice.
  ASSERT_TRUE(page.LoadValues());
  EXPECT_EQ(page.Items(kPageQuality).size(), 4u);

  // Nothing that answers IGlimmora (the event sink does not): nothing to load.
  GeneralPropertyPage empty;
  std::vector<Unknown*> none{first.events.Get()};
  empty.SetObjects(none);
  EXPECT_FALSE(empty.LoadValues());
  EXPECT_TRUE(empty.Items(kPageScale).empty());
}

TEST(PropertyPage, OnlyTheChangesItListensToMakeThePageDirty) {
  EmbeddedControl host;
  GeneralPropertyPage page;
  Select(page, {&host});
  page.LoadValues();
  struct Case {
    const char* what;
    std::function<void()> act;
    bool dirty;
  };
  const Case cases[] = {
      {"movie typed", [&] { page.TypeText(kPageMovie, "x.glm"); }, true},
      {"red typed", [&] { page.TypeText(kPageRed, "1"); }, true},
      {"blue typed", [&] { page.TypeText(kPageBlue, "1"); }, true},
      {"play clicked", [&] { page.Click(kPagePlay); }, true},
      {"background clicked", [&] { page.Click(kPageBackground); }, true},
      {"scale chosen", [&] { page.Choose(kPageScale, 1); }, true},
      {"vertical align chosen", [&] { page.Choose(kPageVerticalAlign, 2); }, true},
      {"scale typed over", [&] { page.TypeText(kPageScale, "Huge"); }, false},
      {"edit focus", [&] { page.DialogHook(kMsgCommand, kPageMovie | 0x0100u << 16, 0); }, false},
      {"check box focus", [&] { page.DialogHook(kMsgCommand, kPageLoop | 6u << 16, 0); }, false},
      {"list dropped down", [&] { page.DialogHook(kMsgCommand, kPageQuality | 7u << 16, 0); }, false},
  };
  for (const Case& c : cases) {
    page.LoadValues();
    ASSERT_FALSE(page.IsDirty());
    c.act();
    EXPECT_EQ(page.IsDirty(), c.dirty) << c.what;
  }
  page.Click(kPageLoop);
  page.Apply();
  EXPECT_FALSE(page.IsDirty()) << "applied: nothing left to apply";
  EXPECT_FALSE(page.DialogHook(kMsgCommand, kPageLoop, 0)) << "notifications go on to the base";
  EXPECT_TRUE(page.DialogHook(kMsgPageApply, 0, 0));
}

TEST(PropertyPage, ApplyWritesTheSameValuesIntoEverySelectedControl) {
  EmbeddedControl first, second;
  ASSERT_EQ(second.Put("Loop", VariantFromBool(false)), S_OK);
  ASSERT_EQ(second.Put("Quality", Long(0)), S_OK);
  GeneralPropertyPage page;
  Select(page, {&first, &second}, first.events.Get());
  page.LoadValues();

  // A location longer than a short text field is kept whole.
  std::string longLocation = "https://pages.example/" + std::string(200, 'm') + ".glm?from=page";
  page.TypeText(kPageMovie, longLocation);
  page.Click(kPageLoop);                   // on -> off
  page.Choose(kPageQuality, 1);            // High
  page.Choose(kPageScale, 1);              // NoBorder
  page.Choose(kPageHorizontalAlign, 2);    // Right
  page.Choose(kPageVerticalAlign, 1);      // Top
  page.Click(kPageBackground);             // (no colour before) on
  page.TypeText(kPageRed, " 300 ");        // modulo 256: 44
  page.TypeText(kPageGreen, "12abc");      // not a number: 0
  page.TypeText(kPageBlue, "4294967296");  // beyond 32 bits: 0
  page.Apply();

  for (EmbeddedControl* host : {&first, &second}) {
    Variant movie;
    ASSERT_EQ(host->Get("Movie", &movie), S_OK);
    EXPECT_EQ(StringToUtf8(movie.text), longLocation);
    VariantClear(&movie);
    EXPECT_EQ(host->GetLong("Loop"), 0);
    EXPECT_EQ(host->GetLong("Quality"), 1);
    EXPECT_EQ(host->GetLong("ScaleMode"), 1);
    EXPECT_EQ(host->GetLong("AlignMode"), 2 | 4);
    EXPECT_EQ(host->GetLong("BackgroundColor"), 44 << 16);
  }

  // The page shows back what it applied.
  page.LoadValues();
  EXPECT_EQ(page.Text(kPageRed), "44");
  EXPECT_EQ(page.Text(kPageGreen), "0");
}

TEST(PropertyPage, ValuesThePageCannotShowAreAppliedAsItHasThem) {
  EmbeddedControl host;
  ASSERT_EQ(host.Put("ScaleMode", Long(0x25)), S_OK);  // scale 5 (none of the list's), and bit 4 of the word: Right
  ASSERT_EQ(host.Put("Quality", Long(2)), S_OK);
  ASSERT_EQ(host.GetLong("ScaleMode"), 5);
  ASSERT_EQ(host.GetLong("AlignMode"), 2);
  ASSERT_EQ(host.GetLong("BackgroundColor"), -1);

  GeneralPropertyPage page;
  Select(page, {&host});
  page.LoadValues();
  EXPECT_EQ(page.Selection(kPageScale), -1);
  EXPECT_EQ(page.Text(kPageScale), "");
  EXPECT_EQ(page.Selection(kPageHorizontalAlign), 2);
  EXPECT_FALSE(page.Checked(kPageBackground));  // no colour shows white, unchecked
  EXPECT_EQ(page.Text(kPageRed), "255");
  EXPECT_EQ(page.Text(kPageGreen), "255");
  EXPECT_EQ(page.Text(kPageBlue), "255");

  // The list's "no selection" reaches ScaleMode as -1, stored unmasked (every bit of the word);
  // AlignMode, applied next, puts the align bits back: scale 15, Right.
  page.TypeText(kPageQuality, "Best");  // typed over: no selection either, -1 sets both bits
  page.Apply();
  EXPECT_EQ(host.GetLong("ScaleMode"), 15);
  EXPECT_EQ(host.GetLong("AlignMode"), 2);
  EXPECT_EQ(host.GetLong("Quality"), 3);
  EXPECT_EQ(host.GetLong("BackgroundColor"), -1);
  EXPECT_EQ(host.object->View().display.BackgroundPriority(), 0);
}

TEST(PropertyPage, ApplyingPlayWhilePlayingRestartsTheFrameTimerOnTheSameFrame) {
  EmbeddedControl host;
  host.PlayMovie(kMovie, ColourFramesMovie(10));
  host.window->Advance(2 * kFrameMs + 50);  // frame 2, half-way to frame 3
  ASSERT_EQ(host.GetLong("FrameNum"), 2);

  GeneralPropertyPage page;
  Select(page, {&host});
  page.LoadValues();
  ASSERT_TRUE(page.Checked(kPagePlay));
  page.Apply();
  EXPECT_EQ(host.GetLong("FrameNum"), 2);
  EXPECT_EQ(host.downloads.begun.size(), 1u) << "the same location does not load again";
  host.window->Advance(kFrameMs - 10);  // the old timer would have shown frame 3 by now
  EXPECT_EQ(host.GetLong("FrameNum"), 2);
  host.window->Advance(20);
  EXPECT_EQ(host.GetLong("FrameNum"), 3);

  // Unchecked: applying stops it, and it will not play by itself when loaded again.
  page.Click(kPagePlay);
  page.Apply();
  host.window->Advance(5 * kFrameMs);
  EXPECT_EQ(host.GetLong("FrameNum"), 3);
  EXPECT_EQ(host.object->View().PlayOnLoad(), 0);
}

TEST(PropertyPage, ThePageObjectComesFromTheModulesClassFactory) {
  auto host = std::make_unique<EmbeddedControl>();
  void* raw = nullptr;
  ASSERT_EQ(DllGetClassObject(&kClsidGlimmoraPropertyPage, &ClassFactory::kIid, &raw), S_OK);
  RefPtr<ClassFactory> factory = RefPtr<ClassFactory>::Adopt(static_cast<ClassFactory*>(raw));
  void* aggregated = nullptr;
  EXPECT_EQ(factory->CreateInstance(host->control.Get(), Unknown::kIid, &aggregated), CLASS_E_NOAGGREGATION);
  RefPtr<PropertyPageObject> page;
  ASSERT_EQ(factory->CreateInstance(nullptr, PropertyPageObject::kIid, &raw), S_OK);
  page = RefPtr<PropertyPageObject>::Adopt(static_cast<PropertyPageObject*>(raw));

  PropertyPageInfo info;
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.title, "General Properties");
  EXPECT_EQ(info.documentation, "General properties for Glimmora Player");
  EXPECT_EQ(info.helpFile, "vb.hlp");
  EXPECT_EQ(info.width, 195);

  EXPECT_EQ(page->Activate(), S_FALSE) << "no objects yet";
  Unknown* objects[] = {host->control.Get()};
  ASSERT_EQ(page->SetObjects(1, objects), S_OK);
  EXPECT_EQ(page->SetObjects(1, nullptr), E_POINTER);
  ASSERT_EQ(page->Activate(), S_OK);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  page->Page()->Click(kPageLoop);
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  ASSERT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(host->GetLong("Loop"), 0);

  // The page holds its objects until told to let them go; with both gone the module may unload.
  ASSERT_EQ(page->SetObjects(0, nullptr), S_OK);
  host.reset();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "the page is alive";
  page.Reset();
  factory.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace glim::testing
