// A member added as one row (with its get and put) is reachable by every route the table feeds:
// late-bound dispatch, the property bag, the property page and the member list hosts define
// properties from (the web element's).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "control/control_fixture.h"
#include "control/member_table.h"
#include "control/property_page.h"
#include "platform/component/persist.h"

namespace glim::testing {
namespace {

// The added member: where the context menu's About item leads, as a text property.
constexpr DispId kDispIdAboutPage = 900;

HResult GetAboutPage(GlimmoraControl& control, Variant* value) {
  *value = VariantFromUtf8(control.View().AboutLocation());
  return value->type == VarType::String ? S_OK : E_OUTOFMEMORY;
}

HResult PutAboutPage(GlimmoraControl& control, const DispatchArgs& args) {
  control.View().SetAboutLocation(StringToUtf8(args.String(0)));
  return S_OK;
}

constexpr MemberRow kRows[] = {
    {.name = "AboutPage", .dispid = kDispIdAboutPage, .kind = MemberRowKind::Property, .type = ParamKind::String,
     .help = "Where the About item leads", .get = GetAboutPage, .put = PutAboutPage, .notifiesChange = true,
     .bag = {u"AboutPage", nullptr, BagForm::Text, 1}, .page = {kPageMovie, PageForm::Edit}},
};
constexpr auto kMembers = InterfaceMembers<InterfaceMemberCount(kRows)>(kRows);
// The player's interface id, so that the page takes the object as a player.
constexpr InterfaceInfo kInterface{"IAboutPage", kIidIGlimmora, InterfaceKind::Dual, true, kMembers};

// A control and a dispatch object over the added row, bound to that control.
struct Routes {
  EmbeddedControl host;
  RefPtr<DispatchObject> object;

  Routes() {
    EXPECT_EQ(DispatchObject::Create(kInterface, &object), S_OK);
    BindMembers(*host.object, object->Table(), kRows);
  }
  std::string Held() const { return host.object->View().AboutLocation(); }
};

DispId IdOfName(Dispatch* object, const char16_t* name) {
  DispId id = kDispIdUnknown;
  EXPECT_EQ(object->GetIDsOfNames(kNullGuid, &name, 1, 0x409, &id), S_OK);
  return id;
}

struct Route {
  const char* name;
  std::function<void(Routes&, const std::string&)> set;
  std::function<std::string(Routes&)> get;
};

const Route kRoutes[] = {
    {"dispatch by name",
     [](Routes& r, const std::string& text) {
       Variant value = VariantFromUtf8(text);
       EXPECT_EQ(PutProperty(r.object.Get(), IdOfName(r.object.Get(), u"aboutpage"), value), S_OK);
       VariantClear(&value);
     },
     [](Routes& r) {
       std::string text;
       EXPECT_EQ(GetUtf8(r.object.Get(), IdOfName(r.object.Get(), u"AboutPage"), &text), S_OK);
       return text;
     }},
    {"property bag",
     [](Routes& r, const std::string& text) {
       RefPtr<MemoryPropertyBag> bag;
       ASSERT_EQ(MemoryPropertyBag::Create(&bag), S_OK);
       Variant value = VariantFromUtf8(text);
       ASSERT_EQ(bag->Write(u"AboutPage", &value), S_OK);
       VariantClear(&value);
       LoadBagValues(*r.host.object, bag.Get(), kRows);
     },
     [](Routes& r) {
       RefPtr<MemoryPropertyBag> bag;
       EXPECT_EQ(MemoryPropertyBag::Create(&bag), S_OK);
       EXPECT_EQ(SaveBagValues(*r.host.object, bag.Get(), kRows), S_OK);
       Variant value;
       value.type = VarType::String;
       EXPECT_EQ(bag->Read(u"AboutPage", &value), S_OK);
       std::string text = StringToUtf8(value.text);
       VariantClear(&value);
       return text;
     }},
    {"property page",
     [](Routes& r, const std::string& text) {
       GeneralPropertyPage page(kRows);
       Unknown* objects[] = {r.object.Get()};
       page.SetObjects(objects);
       ASSERT_TRUE(page.LoadValues());
       page.TypeText(kPageMovie, text);
       ASSERT_TRUE(page.IsDirty());
       page.Apply();
     },
     [](Routes& r) {
       GeneralPropertyPage page(kRows);
       Unknown* objects[] = {r.object.Get()};
       page.SetObjects(objects);
       EXPECT_TRUE(page.LoadValues());
       return page.Text(kPageMovie);
     }},
    {"web element's member list, then a call by the listed name",
     [](Routes& r, const std::string& text) {
       // glim_members hands this list to the element, which defines a property per get/put line.
       ASSERT_EQ(MemberListText(kInterface), "AboutPage 1 0\nAboutPage 2 1\n");
       Variant value = VariantFromUtf8(text);
       EXPECT_EQ(PutProperty(r.object.Get(), IdOfName(r.object.Get(), u"AboutPage"), value), S_OK);
       VariantClear(&value);
     },
     [](Routes& r) {
       std::string text;
       EXPECT_EQ(GetUtf8(r.object.Get(), IdOfName(r.object.Get(), u"AboutPage"), &text), S_OK);
       return text;
     }},
};

TEST(MemberTable, AMemberAddedAsOneRowIsReachableByEveryRoute) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    Routes r;
    route.set(r, "https://about.example/page");
    EXPECT_EQ(r.Held(), "https://about.example/page");  // the row's put reached the control
    r.host.object->View().SetAboutLocation("https://about.example/other");
    EXPECT_EQ(route.get(r), "https://about.example/other");  // the row's get answers the route
  }
}

TEST(MemberTable, APutThroughTheInterfaceTellsSinksAndMarksTheControlDirty) {
  Routes r;
  RefPtr<PersistStreamInit> persist;
  ASSERT_EQ(Query(r.host.control.Get(), &persist), S_OK);
  ASSERT_EQ(persist->IsDirty(), S_FALSE);
  RefPtr<MemoryPropertyBag> bag;
  ASSERT_EQ(MemoryPropertyBag::Create(&bag), S_OK);
  LoadBagValues(*r.host.object, bag.Get(), kRows);
  EXPECT_EQ(persist->IsDirty(), S_FALSE) << "loading is not a change";
  Variant value = VariantFromUtf8("https://about.example/");
  ASSERT_EQ(PutProperty(r.object.Get(), kDispIdAboutPage, value), S_OK);
  VariantClear(&value);
  EXPECT_EQ(persist->IsDirty(), S_OK);
}

// The control's own rows and its interface agree: every property and method row is found by
// its id, and hosts list exactly the interface's members.
TEST(MemberTable, TheControlsRowsMakeItsInterface) {
  size_t lines = 0;
  for (char c : MemberListText()) lines += c == '\n';
  EXPECT_EQ(lines, kIGlimmoraInfo.members.size());
  for (const MemberInfo& member : kIGlimmoraInfo.members) {
    const MemberRow* row = FindMemberRow(member.dispid);
    ASSERT_NE(row, nullptr) << member.name;
    EXPECT_STREQ(row->name, member.name);
  }
  EXPECT_EQ(FindMemberRow(kDispIdUnknown), nullptr) << "settings have no id";
}

}  // namespace
}  // namespace glim::testing
