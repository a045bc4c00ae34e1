// Connection points: sinks advised and unadvised, events fired with their arguments in order,
// property-change notifications, and changes to the connections while a firing is under way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "component_helpers.h"
#include "control/automation_table.h"
#include "platform/component/connection_point.h"

namespace glim {
namespace {

// An object with an event point and a property-change point, as the control has them.
class EventSource final : public Component<ConnectionPointContainer> {
 public:
  // Both points share the controlling unknown and this container and differ only in their
  // interface id, which is what Advise checks a sink against: the tests below get
  // CONNECT_E_CANNOTCONNECT when a sink lacks that interface.
  explicit EventSource(Unknown* outer)
      : Component(outer),
        events(ControllingUnknown(), this, kIidDGlimmoraEvents),
        notify(ControllingUnknown(), this, PropertyNotifySink::kIid) {}

  HResult FindConnectionPoint(const Guid& iid, ConnectionPoint** point) override {
    return FindConnectionPointIn(Points(), iid, point);
  }
  HResult EnumConnectionPoints(std::vector<RefPtr<ConnectionPoint>>* points) override {
    return ListConnectionPoints(Points(), points);
  }

  EventConnectionPoint events;
  PropertyNotifyConnectionPoint notify;

 private:
  // Refills the two slots on every call, so FindConnectionPoint and EnumConnectionPoints both see
  // the event point first and the notify point second.
  std::span<ConnectionPoint* const> Points() {
    points_[0] = &events;
    points_[1] = &notify;
    return points_;
  }
  ConnectionPoint* points_[2] = {};
};

class NotifyRecorder final : public Component<PropertyNotifySink> {
 public:
  explicit NotifyRecorder(Unknown* outer) : Component(outer) {}
  // Appends each id in call order, so a test can compare the whole sequence of notifications.
  HResult OnChanged(DispId id) override { return changed.push_back(id), S_OK; }
  HResult OnRequestEdit(DispId) override { return S_OK; }
  std::vector<DispId> changed;
};

class ConnectionPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starting from zero live objects lets TearDown's count blame only this test's objects.
    ASSERT_EQ(LiveComponentObjects(), 0u);
    ASSERT_EQ((CreateComponent<ConnectionPointContainer, EventSource>(&container_)), S_OK);
    // The cast holds because CreateComponent built an EventSource; source_ is borrowed and lives
    // only as long as container_ holds the object.
    source_ = static_cast<EventSource*>(container_.Get());
  }
  void TearDown() override {
    // Releasing the container releases both points and through them every advised sink; a sink
    // kept alive anywhere leaves the count above zero.
    container_.Reset();
    EXPECT_EQ(LiveComponentObjects(), 0u) << "the points release their sinks with the object";
  }

  // An event sink that logs "name Event arg arg" and then runs `after` (if any).
  RefPtr<DispatchObject> Sink(const std::string& name, std::function<void()> after = {}) {
    RefPtr<DispatchObject> sink;
    EXPECT_EQ(DispatchObject::Create(kDGlimmoraEventsInfo, &sink), S_OK);
    std::vector<std::string>* log = &log_;
    // One handler is bound for each event member, so every event the point fires reaches the log.
    for (const MemberInfo& event : kDGlimmoraEventsInfo.members) {
      std::string line = name + " " + event.name;
      // The handler builds "name Event" plus each argument, formatted by its declared parameter
      // kind. For example, firing GMCommand("quit", "now") on sink "a" logs "a GMCommand quit
      // now", and empty strings leave two trailing spaces, as in "b GMCommand  ".
      sink->Table().Bind(event.dispid, MemberKind::Method, [=](const DispatchArgs& args, Variant*) {
        std::string text = line;
        for (uint32_t i = 0; i < args.Count(); ++i) {
          text += " " + (event.params[i].kind == ParamKind::String ? StringToUtf8(args.String(i))
                                                                  : std::to_string(args.Long(i)));
        }
        log->push_back(text);
        // `after` runs only once the line is logged, so a sink that changes the connections still
        // has its own call recorded.
        if (after) after();
        return S_OK;
      });
    }
    return sink;
  }

  uint32_t Advise(const RefPtr<DispatchObject>& sink) {
    uint32_t cookie = 0;
    EXPECT_EQ(source_->events.Advise(sink.Get(), &cookie), S_OK);
    return cookie;
  }

  void FireCommand(const char* command, const char* args) {
    // The ScopedVariants own the converted strings and free them when the call returns; `plain`
    // passes the same values as a two-element array in declaration order.
    ScopedVariant values[2] = {ScopedVariant(VariantFromUtf8(command)), ScopedVariant(VariantFromUtf8(args))};
    Variant plain[2] = {values[0].v, values[1].v};
    EXPECT_EQ(FireEvent(&source_->events, kDispIdGMCommand, plain, 2), S_OK);
  }

  RefPtr<ConnectionPointContainer> container_;
  EventSource* source_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(ConnectionPointTest, AdvisedSinksHearEventsWithTheirArgumentsInOrderUntilUnadvised) {
  RefPtr<DispatchObject> a = Sink("a"), b = Sink("b");
  // The log below shows that firing visits sinks in the order they were advised.
  uint32_t cookieA = Advise(a), cookieB = Advise(b);
  EXPECT_NE(cookieA, 0u);
  EXPECT_NE(cookieA, cookieB);

  FireCommand("quit", "now");
  Variant percent = VariantFromI4(50);
  EXPECT_EQ(FireEvent(&source_->events, kDispIdOnProgress, &percent, 1), S_OK);
  EXPECT_EQ(log_, (std::vector<std::string>{"a GMCommand quit now", "b GMCommand quit now",
                                            "a OnProgress 50", "b OnProgress 50"}));

  std::vector<Connection> connections;
  ASSERT_EQ(source_->events.EnumConnections(&connections), S_OK);
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_EQ(connections[0].cookie, cookieA);
  EXPECT_EQ(connections[1].cookie, cookieB);
  connections.clear();

  ASSERT_EQ(source_->events.Unadvise(cookieA), S_OK);
  // Unadvising a cookie twice, or unadvising cookie 0, gives the same no-connection error.
  EXPECT_EQ(source_->events.Unadvise(cookieA), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(source_->events.Unadvise(0), CONNECT_E_NOCONNECTION);
  log_.clear();
  FireCommand("", "");
  EXPECT_EQ(log_, (std::vector<std::string>{"b GMCommand  "}));

  uint32_t cookieA2 = Advise(a);
  // Re-advising the same sink yields a fresh cookie rather than its old one.
  EXPECT_NE(cookieA2, cookieA) << "cookies are not reused";
}

TEST_F(ConnectionPointTest, ContainerFindsItsPointsAndRefusesSinksWithoutTheInterface) {
  RefPtr<ConnectionPoint> point;
  ASSERT_EQ(container_->FindConnectionPoint(kIidDGlimmoraEvents, point.Put()), S_OK);
  EXPECT_EQ(point.Get(), &source_->events);
  Guid iid;
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, kIidDGlimmoraEvents);
  RefPtr<ConnectionPointContainer> back;
  ASSERT_EQ(point->GetConnectionPointContainer(back.Put()), S_OK);
  EXPECT_EQ(back.Get(), container_.Get());
  // An interface with no point gives CONNECT_E_NOCONNECTION rather than a null point.
  EXPECT_EQ(container_->FindConnectionPoint(kIidIGlimmora, point.Put()), CONNECT_E_NOCONNECTION);
  std::vector<RefPtr<ConnectionPoint>> all;
  ASSERT_EQ(container_->EnumConnectionPoints(&all), S_OK);
  EXPECT_EQ(all.size(), 2u);
  all.clear();

  // A property-change sink is no event sink, and the reverse.
  RefPtr<PropertyNotifySink> recorder;
  ASSERT_EQ((CreateComponent<PropertyNotifySink, NotifyRecorder>(&recorder)), S_OK);
  // Preset to 99 to show that a refused Advise writes 0 back.
  uint32_t cookie = 99;
  EXPECT_EQ(source_->events.Advise(recorder.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  RefPtr<DispatchObject> sink = Sink("s");
  EXPECT_EQ(source_->notify.Advise(sink.Get(), &cookie), CONNECT_E_CANNOTCONNECT);

  ASSERT_EQ(source_->notify.Advise(recorder.Get(), &cookie), S_OK);
  NotifyPropertyChanged(&source_->notify, kDispIdLoop);
  NotifyPropertyChanged(&source_->notify, kDispIdReadyState);
  EXPECT_EQ(static_cast<NotifyRecorder*>(recorder.Get())->changed,
            (std::vector<DispId>{kDispIdLoop, kDispIdReadyState}));
}

TEST_F(ConnectionPointTest, SinksMayChangeTheConnectionsWhileAnEventIsFired) {
  uint32_t cookieA = 0, cookieB = 0;
  RefPtr<DispatchObject> c = Sink("c");
  // a: unadvises itself and b (later in the list), and advises c, during its own call.
  RefPtr<DispatchObject> a = Sink("a", [&] {
    // Once cookieA is zeroed, later calls skip this block, so the connections change only during
    // the first firing.
    if (cookieA == 0) return;
    EXPECT_EQ(source_->events.Unadvise(cookieB), S_OK);
    EXPECT_EQ(source_->events.Unadvise(cookieA), S_OK);
    cookieA = 0;
    Advise(c);
  });
  RefPtr<DispatchObject> b = Sink("b");
  cookieA = Advise(a);
  cookieB = Advise(b);
  // The point now holds the only reference to a: it must stay alive through its own call.
  a.Reset();
  b.Reset();
  // Four objects: the container plus sinks a, b and c.
  EXPECT_EQ(LiveComponentObjects(), 4u);

  FireCommand("go", "");
  // b was unadvised before its turn came, so it is skipped, and c, advised mid-firing, is not
  // called in that firing.
  EXPECT_EQ(log_, (std::vector<std::string>{"a GMCommand go "})) << "b was gone, c came too late";
  // What remains is the container and c, which is held by its local and by the point.
  EXPECT_EQ(LiveComponentObjects(), 2u) << "a and b were freed once unadvised";
  log_.clear();
  FireCommand("again", "x");
  EXPECT_EQ(log_, (std::vector<std::string>{"c GMCommand again x"}));
}

}  // namespace
}  // namespace glim
