// The control's interface tables: the members in the order of the interface's functions (a
// dual interface's callers depend on it), their ids and parameter types, and the type library.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/automation_table.h"

namespace glim {
namespace {

// Gives the word for each ParamKind used in the expected descriptions. Every listed kind returns
// inside the switch, so "?" appears only for a value with no case here, and it then shows up in a
// failing comparison.
std::string KindName(ParamKind kind) {
  switch (kind) {
    case ParamKind::Long: return "long";
    case ParamKind::Int: return "int";
    case ParamKind::Bool: return "bool";
    case ParamKind::String: return "string";
  }
  return "?";
}

// "Name get -525 (long)", "Pan method 119 (long x, long y, int mode)".
std::string Describe(const MemberInfo& m) {
  // Indexed by the MemberKind's integer value, so Method, PropertyGet and PropertyPut must convert
  // to 0, 1 and 2 in that order for the labels to match.
  const char* kinds[] = {"method", "get", "put"};
  std::string text = std::string(m.name) + " " + kinds[static_cast<int>(m.kind)] + " " + std::to_string(m.dispid) + " (";
  // Parameter names are added only for methods. For example, Pan gives "long x, long y, int mode",
  // while a Playing put gives just "bool".
  for (uint32_t i = 0; i < m.paramCount; ++i) {
    if (i > 0) text += ", ";
    text += KindName(m.params[i].kind);
    if (m.kind == MemberKind::Method) text += std::string(" ") + m.params[i].name;
  }
  return text + ")";
}

// Keeps the table's member order, so comparing with an expected vector checks the order as well as
// the content.
std::vector<std::string> DescribeAll(const InterfaceInfo& info) {
  std::vector<std::string> all;
  for (const MemberInfo& m : info.members) all.push_back(Describe(m));
  return all;
}

// Each property's get comes right before its put, and both share one dispid. Swapping any two
// entries in the table changes the function order and fails this comparison.
TEST(AutomationTableTest, IGlimmoraMembersInTheOrderOfTheInterface) {
  const std::vector<std::string> expected = {
      "ReadyState get -525 (long)",        "TotalFrames get 124 (long)",
      "Playing get 125 (bool)",            "Playing put 125 (bool)",
      "Quality get 105 (int)",             "Quality put 105 (int)",
      "ScaleMode get 120 (int)",           "ScaleMode put 120 (int)",
      "AlignMode get 121 (int)",           "AlignMode put 121 (int)",
      "BackgroundColor get 123 (long)",    "BackgroundColor put 123 (long)",
      "Loop get 106 (bool)",               "Loop put 106 (bool)",
      "Movie get 102 (string)",            "Movie put 102 (string)",
      "FrameNum get 107 (long)",           "FrameNum put 107 (long)",
      "SetZoomRect method 109 (long left, long top, long right, long bottom)",
      "Zoom method 118 (int factor)",      "Pan method 119 (long x, long y, int mode)",
      "Play method 112 ()",                "Stop method 113 ()",
      "Back method 114 ()",                "Forward method 115 ()",
      "Rewind method 116 ()",
  };
  EXPECT_EQ(DescribeAll(kIGlimmoraInfo), expected);
  // The main interface must be dual; the event interface checked below must be dispatch-only.
  EXPECT_EQ(kIGlimmoraInfo.kind, InterfaceKind::Dual);
}

TEST(AutomationTableTest, EventsAndTheirParameters) {
  const std::vector<std::string> expected = {
      "OnReadyStateChange method -609 (long newState)",
      "OnProgress method 1958 (long percentDone)",
      "GMCommand method 150 (string command, string args)",
  };
  EXPECT_EQ(DescribeAll(kDGlimmoraEventsInfo), expected);
  EXPECT_EQ(kDGlimmoraEventsInfo.kind, InterfaceKind::DispatchOnly);
}

// Runs over every interface in the type library. A get and its put share a dispid, so uniqueness
// is checked on the (dispid, kind) pair. FindMember must return the table's own entry, not a copy
// or another member with the same pair.
TEST(AutomationTableTest, EveryMemberIsFoundByItsIdAndKindAndGetsCarryHelp) {
  for (const InterfaceInfo* info : kGlimmoraObjectsInfo.interfaces) {
    std::set<std::pair<DispId, MemberKind>> seen;
    for (const MemberInfo& m : info->members) {
      EXPECT_TRUE(seen.insert({m.dispid, m.kind}).second) << m.name << ": id and kind used twice";
      EXPECT_EQ(FindMember(*info, m.dispid, m.kind), &m) << m.name;
      bool isPut = m.kind == MemberKind::PropertyPut;
      // Only for IGlimmora: each get and method carries help text, and each put has none.
      if (info == &kIGlimmoraInfo) {
        EXPECT_EQ(std::string(m.help).empty(), isPut) << m.name;
      }
      if (!isPut) continue;
      // Each put must have a get with the same dispid, the same name and the same first parameter
      // kind.
      const MemberInfo* get = FindMember(*info, m.dispid, MemberKind::PropertyGet);
      ASSERT_NE(get, nullptr) << m.name << ": a put without its get";
      EXPECT_STREQ(get->name, m.name);
      EXPECT_EQ(get->params[0].kind, m.params[0].kind) << m.name;
    }
  }
}

// The library lists the dual interface first and the events second. Its single class names them as
// default and source and is creatable.
TEST(AutomationTableTest, TypeLibraryHoldsBothInterfacesAndTheCreatableClass) {
  EXPECT_STREQ(kGlimmoraObjectsInfo.name, "GlimmoraObjects");
  EXPECT_EQ(kGlimmoraObjectsInfo.libid, kLibidGlimmoraObjects);
  ASSERT_EQ(kGlimmoraObjectsInfo.interfaces.size(), 2u);
  EXPECT_EQ(kGlimmoraObjectsInfo.interfaces[0], &kIGlimmoraInfo);
  EXPECT_EQ(kGlimmoraObjectsInfo.interfaces[1], &kDGlimmoraEventsInfo);
  ASSERT_EQ(kGlimmoraObjectsInfo.classes.size(), 1u);
  const ClassInfo& glimmora = *kGlimmoraObjectsInfo.classes[0];
  EXPECT_EQ(glimmora.clsid, kClsidGlimmora);
  EXPECT_EQ(glimmora.defaultInterface, &kIGlimmoraInfo);
  EXPECT_EQ(glimmora.sourceInterface, &kDGlimmoraEventsInfo);
  EXPECT_TRUE(glimmora.creatable);
}

}  // namespace
}  // namespace glim
