// Objects of the component runtime: reference counts, interface queries, aggregation under a
// controlling outer object, class factories and whether the module may unload.
#include <gtest/gtest.h>

#include "platform/component/class_factory.h"
#include "platform/component/unknown.h"

namespace glim {
namespace {

// A test interface with its own id, whose only method beyond Unknown's is Next.
class Counter : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{6C0E55A1-0001-4000-8000-00000000C0DE}");
  virtual int Next() = 0;
};

// Declares Counter as its parent. The first test expects a query for ResettableCounter on a
// Counter to return the same object.
class ResettableCounter : public Counter {
 public:
  static constexpr Guid kIid = GuidFromText("{6C0E55A1-0002-4000-8000-00000000C0DE}");
  using ParentInterface = Counter;
  virtual void ResetCount() = 0;
};

// Unrelated to Counter, so a CounterObject on its own answers E_NOINTERFACE for it.
class Named : public Unknown {
 public:
  static constexpr Guid kIid = GuidFromText("{6C0E55A1-0003-4000-8000-00000000C0DE}");
  virtual const char* Name() = 0;
};

// Implements ResettableCounter. The outer pointer is the controlling object when it is created
// inside an aggregate.
class CounterObject final : public Component<ResettableCounter> {
 public:
  explicit CounterObject(Unknown* outer) : Component(outer) {}
  // count_ starts at 0, so the first Next returns 1 and a Reset makes the next one return 1 again.
  int Next() override { return ++count_; }
  void ResetCount() override { count_ = 0; }

 private:
  int count_ = 0;
};

// An object that offers Named itself and Counter through an aggregated CounterObject.
class NamedCounter final : public Component<Named> {
 public:
  // Builds the outer object first, then the inner CounterObject under the outer's controlling
  // Unknown. It asks for Unknown::kIid because an aggregating creation accepts only that id, as a
  // later test shows.
  static HResult Create(RefPtr<Named>* out) {
    HResult hr = CreateComponent<Named, NamedCounter>(out);
    if (Failed(hr)) return hr;
    auto* self = static_cast<NamedCounter*>(out->Get());
    void* inner = nullptr;
    hr = CreateComponent<CounterObject>(self->ControllingUnknown(), Unknown::kIid, &inner);
    self->inner_ = static_cast<Unknown*>(inner);
    return hr;
  }
  explicit NamedCounter(Unknown* outer) : Component(outer) {}
  // The outer holds one reference on the inner's non-delegating Unknown and drops it here. This is
  // what takes the live count from 2 to 0 once the last reference to the pair goes.
  ~NamedCounter() override {
    if (inner_) inner_->Release();
  }
  const char* Name() override { return "named counter"; }

 protected:
  // Own interfaces are tried first, then the aggregate. So Named is answered by the outer object,
  // and Counter and ResettableCounter by the inner one.
  void* FindInterface(const Guid& iid) override {
    if (void* own = Component::FindInterface(iid)) return own;
    return FindInAggregate(inner_, iid);
  }

 private:
  Unknown* inner_ = nullptr;  // the aggregated object's non-delegating Unknown
};

// The identity of an object: its Unknown.
Unknown* IdentityOf(Unknown* any) {
  RefPtr<Unknown> identity;
  EXPECT_EQ(Query(any, &identity), S_OK);
  return identity.Get();
}

class ComponentObjectTest : public ::testing::Test {
 protected:
  // LiveComponentObjects is a process-wide count, so a leak in one test also fails the next test's
  // setup.
  void SetUp() override { ASSERT_EQ(LiveComponentObjects(), 0u) << "an earlier test leaked objects"; }
  void TearDown() override { EXPECT_EQ(LiveComponentObjects(), 0u) << "objects left alive"; }
};

TEST_F(ComponentObjectTest, QueriesAnswerTheInterfacesAndTheirParentsAndCountReferences) {
  RefPtr<Counter> counter;
  // The extra parentheses keep the comma in the template arguments from splitting the macro's
  // arguments.
  ASSERT_EQ((CreateComponent<Counter, CounterObject>(&counter)), S_OK);
  EXPECT_EQ(LiveComponentObjects(), 1u);

  RefPtr<ResettableCounter> resettable;
  ASSERT_EQ(Query(counter.Get(), &resettable), S_OK);
  EXPECT_EQ(static_cast<Counter*>(resettable.Get()), counter.Get());
  // AddRef returns the new count: counter and resettable hold one each, and this call makes 3.
  // Release undoes it.
  EXPECT_EQ(counter->AddRef(), 3u) << "two holders and this call";
  EXPECT_EQ(counter->Release(), 2u);

  RefPtr<Named> named;
  EXPECT_EQ(Query(counter.Get(), &named), E_NOINTERFACE);
  EXPECT_FALSE(named);
  // The out pointer is preset to a non-null value to show that a failed QueryInterface clears it.
  void* raw = reinterpret_cast<void*>(1);
  EXPECT_EQ(counter->QueryInterface(Named::kIid, &raw), E_NOINTERFACE);
  EXPECT_EQ(raw, nullptr);

  resettable.Reset();
  counter.Reset();
  EXPECT_EQ(LiveComponentObjects(), 0u);
}

TEST_F(ComponentObjectTest, AnAggregatedObjectAnswersThroughItsOuterObject) {
  RefPtr<Named> named;
  ASSERT_EQ(NamedCounter::Create(&named), S_OK);
  // The outer NamedCounter and its inner CounterObject.
  EXPECT_EQ(LiveComponentObjects(), 2u);

  // The inner object's interface, found through the outer one.
  RefPtr<Counter> counter;
  ASSERT_EQ(Query(named.Get(), &counter), S_OK);
  EXPECT_EQ(counter->Next(), 1);
  RefPtr<ResettableCounter> resettable;
  ASSERT_EQ(Query(named.Get(), &resettable), S_OK);

  // From the inner interface back to the outer's, and one identity for both.
  RefPtr<Named> again;
  ASSERT_EQ(Query(counter.Get(), &again), S_OK);
  EXPECT_EQ(again.Get(), named.Get());
  EXPECT_EQ(IdentityOf(counter.Get()), IdentityOf(named.Get()));

  // References on the inner interface keep the whole pair alive.
  named.Reset();
  again.Reset();
  resettable.Reset();
  // Both objects stay alive while counter is held, because the inner object passes its reference
  // counting to the outer one.
  EXPECT_EQ(LiveComponentObjects(), 2u);
  EXPECT_EQ(counter->Next(), 2);
  counter.Reset();
  EXPECT_EQ(LiveComponentObjects(), 0u);
}

TEST_F(ComponentObjectTest, AnOuterObjectMayOnlyAskForTheInnerUnknown) {
  RefPtr<Named> outer;
  ASSERT_EQ(NamedCounter::Create(&outer), S_OK);
  void* raw = reinterpret_cast<void*>(1);
  // While aggregating, asking for Counter instead of Unknown fails and nulls raw, and no third
  // object is created.
  EXPECT_EQ(CreateComponent<CounterObject>(outer.Get(), Counter::kIid, &raw), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(LiveComponentObjects(), 2u) << "nothing was created";
}

// ---- Class factories and the module ----

constexpr Guid kCounterClass = GuidFromText("{6C0E55A1-0100-4000-8000-00000000C0DE}");
constexpr Guid kLoneCounterClass = GuidFromText("{6C0E55A1-0101-4000-8000-00000000C0DE}");

TEST_F(ComponentObjectTest, ClassFactoriesCreateObjectsAndTheModuleUnloadsOnlyWhenIdle) {
  // Both registrations use the same creation function and differ only in whether an outer object
  // is allowed.
  ClassRegistration aggregatable{kCounterClass, &CreateComponent<CounterObject>, Aggregation::Supported};
  ClassRegistration lone{kLoneCounterClass, &CreateComponent<CounterObject>, Aggregation::NotSupported};
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  void* raw = nullptr;
  constexpr Guid kUnknownClass = GuidFromText("{6C0E55A1-01FF-4000-8000-00000000C0DE}");
  // An unregistered class fails with CLASS_E_CLASSNOTAVAILABLE; a registered class asked for a
  // non-factory interface fails with E_NOINTERFACE.
  EXPECT_EQ(DllGetClassObject(&kUnknownClass, &ClassFactory::kIid, &raw), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(DllGetClassObject(&kCounterClass, &Counter::kIid, &raw), E_NOINTERFACE);
  ASSERT_EQ(DllGetClassObject(&kCounterClass, &ClassFactory::kIid, &raw), S_OK);
  // Adopt takes over the reference left in raw without adding one, so releasing the RefPtr
  // balances it.
  RefPtr<ClassFactory> factory = RefPtr<ClassFactory>::Adopt(static_cast<ClassFactory*>(raw));
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a factory alone does not keep the module";

  ASSERT_EQ(factory->CreateInstance(nullptr, Counter::kIid, &raw), S_OK);
  RefPtr<Counter> counter = RefPtr<Counter>::Adopt(static_cast<Counter*>(raw));
  EXPECT_EQ(counter->Next(), 1);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "an object is alive";
  counter.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  // Two locks need two unlocks. The extra unlock after them must not take ModuleLockCount below
  // zero.
  ASSERT_EQ(factory->LockServer(true), S_OK);
  ASSERT_EQ(factory->LockServer(true), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "locked";
  EXPECT_EQ(factory->LockServer(false), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "still locked once";
  EXPECT_EQ(factory->LockServer(false), S_OK);
  (void)factory->LockServer(false);  // one unlock too many is ignored (whatever it answers)
  EXPECT_EQ(ModuleLockCount(), 0u);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  // Aggregation: only for classes that allow it, and only asking for Unknown.
  RefPtr<Named> outer;
  ASSERT_EQ(NamedCounter::Create(&outer), S_OK);
  ASSERT_EQ(DllGetClassObject(&kLoneCounterClass, &ClassFactory::kIid, &raw), S_OK);
  RefPtr<ClassFactory> loneFactory = RefPtr<ClassFactory>::Adopt(static_cast<ClassFactory*>(raw));
  // The lone factory refuses any outer object, and the aggregatable one refuses any id but
  // Unknown. With Unknown it succeeds, and the inner Unknown is released at once, so only the
  // outer pair remains for outer.Reset to free.
  EXPECT_EQ(loneFactory->CreateInstance(outer.Get(), Unknown::kIid, &raw), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(outer.Get(), Counter::kIid, &raw), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->CreateInstance(outer.Get(), Unknown::kIid, &raw), S_OK);
  static_cast<Unknown*>(raw)->Release();
  outer.Reset();
}

// A registration joins the class table when constructed and leaves it when destroyed, after which
// DllGetClassObject no longer finds the class.
TEST_F(ComponentObjectTest, ARegistrationLeavesTheTableWhenDestroyed) {
  {
    ClassRegistration scoped{kCounterClass, &CreateComponent<CounterObject>, Aggregation::Supported};
    EXPECT_EQ(FindClassRegistration(kCounterClass), &scoped);
  }
  EXPECT_EQ(FindClassRegistration(kCounterClass), nullptr);
  void* raw = nullptr;
  EXPECT_EQ(DllGetClassObject(&kCounterClass, &ClassFactory::kIid, &raw), CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace
}  // namespace glim
