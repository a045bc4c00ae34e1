// Late-bound dispatch over the control's interface table: names to ids, arguments in reverse
// order converted to their parameters' types, and the error codes a script host sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_helpers.h"
#include "control/automation_table.h"
#include "platform/component/dispatch.h"

namespace glim {
namespace {

// The state behind the handlers: what the calls did.
struct FakeControl {
  // These fields record what the handlers received. quality starts at 2 and loop at true so that
  // the error test can confirm no failed call changed them.
  std::vector<int32_t> zoomRect;
  std::vector<int32_t> pan;
  int32_t quality = 2;
  VariantBool loop = kVariantTrue;
  std::string movie;
};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DispatchObject::Create(kIGlimmoraInfo, &object_), S_OK);
    DispatchTable& t = object_->Table();
    FakeControl* c = &control_;
    // Builds a handler that ignores its arguments and stores a copy of `value` as the result.
    auto returns = [](Variant value) {
      return [value](const DispatchArgs&, Variant* result) { return *result = value, S_OK; };
    };
    ASSERT_TRUE(t.Bind(kDispIdReadyState, MemberKind::PropertyGet, returns(VariantFromI4(3))));
    // This handler's own error is expected back unchanged from Invoke.
    ASSERT_TRUE(t.Bind(kDispIdTotalFrames, MemberKind::PropertyGet,
                       [](const DispatchArgs&, Variant*) { return E_PENDING; }));
    // A handler may return another type: the caller gets the property's own type.
    ASSERT_TRUE(t.Bind(kDispIdPlaying, MemberKind::PropertyGet, returns(VariantFromI4(1))));
    ASSERT_TRUE(t.Bind(kDispIdQuality, MemberKind::PropertyGet, [c](const DispatchArgs&, Variant* r) {
      return *r = VariantFromI4(c->quality), S_OK;
    }));
    ASSERT_TRUE(t.Bind(kDispIdQuality, MemberKind::PropertyPut, [c](const DispatchArgs& a, Variant*) {
      return c->quality = a.Long(0), S_OK;
    }));
    ASSERT_TRUE(t.Bind(kDispIdLoop, MemberKind::PropertyGet, [c](const DispatchArgs&, Variant* r) {
      return *r = VariantFromBool(c->loop != 0), S_OK;
    }));
    ASSERT_TRUE(t.Bind(kDispIdLoop, MemberKind::PropertyPut, [c](const DispatchArgs& a, Variant*) {
      return c->loop = a.Bool(0), S_OK;
    }));
    ASSERT_TRUE(t.Bind(kDispIdMovie, MemberKind::PropertyGet, [c](const DispatchArgs&, Variant* r) {
      *r = VariantFromUtf8(c->movie);
      // The getter reports E_OUTOFMEMORY when VariantFromUtf8 did not produce a string.
      return r->type == VarType::String ? S_OK : E_OUTOFMEMORY;
    }));
    ASSERT_TRUE(t.Bind(kDispIdMovie, MemberKind::PropertyPut, [c](const DispatchArgs& a, Variant*) {
      return c->movie = StringToUtf8(a.String(0)), S_OK;
    }));
    ASSERT_TRUE(t.Bind(kDispIdSetZoomRect, MemberKind::Method, [c](const DispatchArgs& a, Variant*) {
      c->zoomRect = {a.Long(0), a.Long(1), a.Long(2), a.Long(3)};
      return S_OK;
    }));
    ASSERT_TRUE(t.Bind(kDispIdPan, MemberKind::Method, [c](const DispatchArgs& a, Variant*) {
      c->pan = {a.Long(0), a.Long(1), a.Long(2)};
      return S_OK;
    }));
    ASSERT_TRUE(t.Bind(kDispIdZoom, MemberKind::Method, [](const DispatchArgs&, Variant*) { return S_OK; }));
    // Bind returns false for a put on a read-only property, so the table stays without that
    // member.
    EXPECT_FALSE(t.Bind(kDispIdReadyState, MemberKind::PropertyPut, returns(Variant())))
        << "ReadyState is read-only";
    // Some members, such as Play and Rewind, are left without handlers; calling Rewind later gives
    // E_NOTIMPL.
    EXPECT_FALSE(t.AllBound());
  }

  DispId Id(const char* name) {
    UniqueString wide = Wide(name);
    const char16_t* names[] = {wide.Get()};
    DispId id = kDispIdUnknown;
    (void)object_->GetIDsOfNames(kNullGuid, names, 1, 0x409, &id);  // an unknown name leaves kDispIdUnknown
    return id;
  }

  // Calls `name` with `args` in declaration order (passed on reversed, as a script host does; a
  // put's value named as such). The arguments are freed here.
  HResult Call(DispId id, uint16_t flags, std::vector<Variant> args, Variant* result = nullptr,
               uint32_t* argumentError = nullptr, std::vector<DispId> named = {}) {
    // The last argument goes first, so {10, 20, 300, 400} is passed as {400, 300, 20, 10}, and the
    // handler still reads a.Long(0) as 10.
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    // Any put whose named list is empty gets kDispIdPropertyPut as the named id for its value.
    if (flags == kDispatchPropertyPut && named.empty()) named = {kDispIdPropertyPut};
    DispParams params;
    params.args = reversed.data();
    params.argCount = static_cast<uint32_t>(reversed.size());
    params.namedArgs = named.data();
    params.namedCount = static_cast<uint32_t>(named.size());
    HResult hr = object_->Invoke(id, kNullGuid, 0x409, flags, &params, result, argumentError);
    // Only `args` is cleared, not `reversed`, so each argument is cleared once.
    for (Variant& v : args) VariantClear(&v);
    return hr;
  }
  HResult Call(const char* name, uint16_t flags, std::vector<Variant> args = {}, Variant* result = nullptr) {
    // An unknown name turns into kDispIdUnknown, which Invoke then receives as the id.
    return Call(Id(name), flags, std::move(args), result);
  }

  RefPtr<DispatchObject> object_;
  FakeControl control_;
};

TEST_F(DispatchTest, NamesFindIdsWithoutRegardToCaseAndParametersByPosition) {
  // Matching ignores case, but a name must match in full: "Zoomm" and "Zoo" both fail.
  EXPECT_EQ(Id("setzoomrect"), kDispIdSetZoomRect);
  EXPECT_EQ(Id("READYSTATE"), kDispIdReadyState);
  EXPECT_EQ(Id("backgroundColor"), kDispIdBackgroundColor);
  EXPECT_EQ(Id("Zoomm"), kDispIdUnknown);
  EXPECT_EQ(Id("Zoo"), kDispIdUnknown);

  UniqueString member = Wide("Pan"), mode = Wide("MODE"), x = Wide("x"), bad = Wide("z");
  const char16_t* names[] = {member.Get(), mode.Get(), x.Get()};
  DispId ids[3] = {};
  // After the member name, each further name is looked up among that member's parameters and
  // answered with its position, so MODE is 2 and x is 0.
  ASSERT_EQ(object_->GetIDsOfNames(kNullGuid, names, 3, 0x409, ids), S_OK);
  EXPECT_EQ(ids[0], kDispIdPan);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 0);

  names[1] = bad.Get();
  // One unknown parameter name fails the whole call, yet the other slots are filled in and only
  // that slot gets kDispIdUnknown.
  EXPECT_EQ(object_->GetIDsOfNames(kNullGuid, names, 3, 0x409, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], kDispIdPan) << "the known names are still answered";
  EXPECT_EQ(ids[1], kDispIdUnknown);
  EXPECT_EQ(ids[2], 0);
  // A non-null interface id is refused before any name is looked up.
  EXPECT_EQ(object_->GetIDsOfNames(kIidIGlimmora, names, 1, 0x409, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, ArgumentsArriveReversedAndReachTheHandlerInDeclarationOrder) {
  ASSERT_EQ(Call("SetZoomRect", kDispatchMethod,
                 {VariantFromI4(10), VariantFromI4(20), VariantFromI4(300), VariantFromI4(400)}),
            S_OK);
  EXPECT_EQ(control_.zoomRect, (std::vector<int32_t>{10, 20, 300, 400}));

  // Each argument converts to its parameter's type: text and booleans become numbers.
  ASSERT_EQ(Call("Pan", kDispatchMethod, {VariantFromUtf8("-15"), VariantFromBool(true), VariantFromUtf8("1")}),
            S_OK);
  // "-15" becomes -15, "1" becomes 1, and boolean true becomes -1.
  EXPECT_EQ(control_.pan, (std::vector<int32_t>{-15, -1, 1}));
}

TEST_F(DispatchTest, PropertiesPutAndGetInTheirOwnTypes) {
  ScopedVariant result;
  ASSERT_EQ(Call("Quality", kDispatchPropertyPut, {VariantFromUtf8("3")}), S_OK);
  ASSERT_EQ(Call("Quality", kDispatchPropertyGet, {}, &result.v), S_OK);
  EXPECT_EQ(result.v.type, VarType::I4);
  EXPECT_EQ(result.v.i4, 3);

  ASSERT_EQ(Call("Loop", kDispatchPropertyPut, {VariantFromI4(0)}), S_OK);
  // A get combined with the method flag is still treated as a get.
  ASSERT_EQ(Call("Loop", kDispatchPropertyGet | kDispatchMethod, {}, &result.v), S_OK)
      << "a script host asks for a property with the method flag too";
  EXPECT_EQ(result.v.type, VarType::Bool);
  EXPECT_EQ(result.v.boolValue, kVariantFalse);

  ASSERT_EQ(Call("Movie", kDispatchPropertyPut, {VariantFromUtf8("clips/intro.glm")}), S_OK);
  VariantClear(&result.v);
  ASSERT_EQ(Call("Movie", kDispatchPropertyGet, {}, &result.v), S_OK);
  EXPECT_EQ(Utf8Of(result.v), "clips/intro.glm");
  VariantClear(&result.v);

  ASSERT_EQ(Call("Playing", kDispatchPropertyGet, {}, &result.v), S_OK);
  EXPECT_EQ(result.v.type, VarType::Bool);
  EXPECT_EQ(result.v.boolValue, kVariantTrue);

  // A put without its value named (some hosts leave it out) is still a put.
  ASSERT_EQ(Call(kDispIdQuality, kDispatchPropertyPut, {VariantFromI4(1)}, nullptr, nullptr, {}), S_OK);
  EXPECT_EQ(control_.quality, 1);
}

TEST_F(DispatchTest, WrongCallsReportTheirErrorCodes) {
  struct Case {
    const char* what;
    DispId id;
    uint16_t flags;
    std::vector<Variant> args;
    std::vector<DispId> named;
    HResult expected;
    uint32_t argumentError;
  } cases[] = {
      {"unknown id", 9999, kDispatchPropertyGet, {}, {}, DISP_E_MEMBERNOTFOUND, 99},
      {"put of a read-only property", kDispIdReadyState, kDispatchPropertyPut, {VariantFromI4(4)}, {},
       DISP_E_MEMBERNOTFOUND, 99},
      {"get of a method", kDispIdPlay, kDispatchPropertyGet, {}, {}, DISP_E_MEMBERNOTFOUND, 99},
      {"no flags", kDispIdQuality, 0, {}, {}, DISP_E_MEMBERNOTFOUND, 99},
      {"too few arguments", kDispIdSetZoomRect, kDispatchMethod,
       {VariantFromI4(1), VariantFromI4(2), VariantFromI4(3)}, {}, DISP_E_BADPARAMCOUNT, 99},
      {"argument to a get", kDispIdQuality, kDispatchPropertyGet, {VariantFromI4(1)}, {},
       DISP_E_BADPARAMCOUNT, 99},
      {"text that is no number", kDispIdPan, kDispatchMethod,
       {VariantFromUtf8("left"), VariantFromI4(0), VariantFromI4(0)}, {}, DISP_E_TYPEMISMATCH, 2},
      {"number too large", kDispIdZoom, kDispatchMethod, {VariantFromUtf8("5000000000")}, {},
       DISP_E_OVERFLOW, 0},
      {"named arguments to a method", kDispIdZoom, kDispatchMethod, {VariantFromI4(50)}, {0},
       DISP_E_NONAMEDARGS, 99},
      {"put with a foreign name", kDispIdLoop, kDispatchPropertyPut, {VariantFromI4(0)}, {7},
       DISP_E_NONAMEDARGS, 99},
      {"member without handler", kDispIdRewind, kDispatchMethod, {}, {}, E_NOTIMPL, 99},
      {"handler's own failure", kDispIdTotalFrames, kDispatchPropertyGet, {}, {}, E_PENDING, 99},
  };
  // Each result is preset to 77 and each argumentError to 99. Every failed call must leave the
  // result Empty, and only conversion failures write an index. That index counts the reversed
  // array, so "left", first in declaration order, is reported as 2.
  for (Case& c : cases) {
    ScopedVariant result(VariantFromI4(77));
    uint32_t argumentError = 99;
    EXPECT_EQ(Call(c.id, c.flags, std::move(c.args), &result.v, &argumentError, c.named), c.expected) << c.what;
    EXPECT_EQ(argumentError, c.argumentError) << c.what;
    EXPECT_EQ(result.v.type, VarType::Empty) << c.what;
  }
  // Unchanged values show that no failed put reached its handler.
  EXPECT_EQ(control_.quality, 2) << "no failed call reached a handler";
  EXPECT_EQ(control_.loop, kVariantTrue);

  DispParams none;
  // A non-null interface id fails even for a valid member.
  EXPECT_EQ(object_->Invoke(kDispIdPlay, kIidIGlimmora, 0, kDispatchMethod, &none, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, TheTableIsTheTypeInformationAndNamesTheInterface) {
  uint32_t count = 0;
  // There is exactly one type info, index 0, which is the interface table itself; index 1 is
  // refused.
  ASSERT_EQ(object_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  const InterfaceInfo* info = nullptr;
  ASSERT_EQ(object_->GetTypeInfo(0, &info), S_OK);
  EXPECT_EQ(info, &kIGlimmoraInfo);
  EXPECT_EQ(object_->GetTypeInfo(1, &info), DISP_E_BADINDEX);

  RefPtr<Dispatch> byInterfaceId;
  void* raw = nullptr;
  // Asking for the interface's own id returns this same object, while the event interface id is
  // refused.
  ASSERT_EQ(object_->QueryInterface(kIidIGlimmora, &raw), S_OK);
  // Adopt takes over the reference that QueryInterface returned.
  byInterfaceId = RefPtr<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
  EXPECT_EQ(byInterfaceId.Get(), static_cast<Dispatch*>(object_.Get()));
  EXPECT_EQ(object_->QueryInterface(kIidDGlimmoraEvents, &raw), E_NOINTERFACE);
}

}  // namespace
}  // namespace glim
