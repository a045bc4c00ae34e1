/*
 * Builds the player's D-Bus interface from the control's automation type information and relays
 * the window's notifications as bus signals. MakePlayerInterface turns each method and property in
 * the type information into a BusMethod or BusProperty. Their callbacks go through Call, which
 * converts bus values with ToVariant, invokes the control late-bound and converts a get's result
 * back with FromVariant; a failed result becomes a BusError through AutomationError. DbusPlayer
 * owns the BusObject holding that interface and emits a signal for each notification. After the
 * notifications that can change state it runs Poll, which reports a change of the playing state
 * and has the BusObject look for changed property values.
 */
#include "dbus_player.h"

#include <algorithm>
#include <iterator>

namespace desktop {
namespace {

constexpr uint32_t kLocaleEnglishUs = 0x409;

// Long and Int share the 32-bit "i"; a kind outside the switch falls through to the variant type
// "v".
QString DbusSignature(glim::ParamKind kind) {
  switch (kind) {
    case glim::ParamKind::Long:
    case glim::ParamKind::Int:
      return QStringLiteral("i");
    case glim::ParamKind::Bool:
      return QStringLiteral("b");
    case glim::ParamKind::String:
      return QStringLiteral("s");
  }
  return QStringLiteral("v");
}

// A value from the bus (already checked against the parameter's signature) as a variant.
glim::Variant ToVariant(const QVariant& value, glim::ParamKind kind) {
  // Long and Int both become a 4-byte integer; a kind outside the switch gives an empty variant.
  switch (kind) {
    case glim::ParamKind::Long:
    case glim::ParamKind::Int:
      return glim::VariantFromI4(value.toInt());
    case glim::ParamKind::Bool:
      return glim::VariantFromBool(value.toBool());
    case glim::ParamKind::String:
      return glim::VariantFromUtf8(value.toString().toStdString());
  }
  return {};
}

// A get's result in the property's type, for the bus; the variant is cleared.
QVariant FromVariant(glim::Variant* value, glim::ParamKind kind) {
  // The variant is converted in place to the automation type of the property's kind before it is
  // read. When the conversion fails, the result is an empty QVariant.
  QVariant out;
  if (glim::Succeeded(glim::VariantChangeType(value, *value, glim::VarTypeOf(kind)))) {
    switch (kind) {
      case glim::ParamKind::Long:
      case glim::ParamKind::Int:
        out = QVariant(static_cast<int>(value->i4));
        break;
      case glim::ParamKind::Bool:
        out = QVariant(value->boolValue != glim::kVariantFalse);
        break;
      case glim::ParamKind::String:
        out = QVariant(QString::fromStdString(glim::StringToUtf8(value->text)));
        break;
    }
  }
  // Cleared whether or not the conversion succeeded, so the caller need not clear it.
  glim::VariantClear(value);
  return out;
}

// One row of the table AutomationError searches: a result, the D-Bus error name it becomes and the
// wording put in the message.
struct ErrorName {
  glim::HResult hr;
  const char* name;
  const char* text;
};

// Searched in order, and the first match wins; three results share the InvalidArgument name and
// differ only in their text. E_UNEXPECTED is handled before the table, and a result not listed
// becomes Failed.
constexpr ErrorName kErrorNames[] = {
    {glim::E_PENDING, "org.glimplay.Error.Pending", "not known yet: the movie's header has not arrived"},
    {glim::E_FAIL, "org.glimplay.Error.Failed", "failed: the data is not a movie"},
    {glim::E_OUTOFMEMORY, "org.glimplay.Error.OutOfMemory", "out of memory"},
    {glim::E_NOTIMPL, "org.glimplay.Error.NotImplemented", "not implemented"},
    {glim::DISP_E_TYPEMISMATCH, "org.glimplay.Error.InvalidArgument", "an argument of the wrong type"},
    {glim::DISP_E_OVERFLOW, "org.glimplay.Error.InvalidArgument", "an argument out of range"},
    {glim::E_INVALIDARG, "org.glimplay.Error.InvalidArgument", "an invalid argument"},
};

// One late-bound call of `member` with `args` in their order; `result` receives a get's value.
glim::HResult Call(glim::Dispatch* automation, const glim::MemberInfo& member, const QVariantList& args,
                   glim::Variant* result) {
  // A null automation object gives E_UNEXPECTED, which AutomationError reports as NoPlayer.
  if (!automation) return glim::E_UNEXPECTED;
  std::vector<glim::Variant> values;
  // Only as many arguments as both the member declares and the bus supplied are converted: extra
  // bus arguments are dropped, and fewer are passed as fewer. Each one is converted by its
  // declared kind.
  for (uint32_t i = 0; i < glim::ArgumentCount(member) && i < static_cast<uint32_t>(args.size()); ++i) {
    values.push_back(ToVariant(args[static_cast<qsizetype>(i)], member.params[i].kind));
  }
  std::reverse(values.begin(), values.end());  // dispatch takes the last argument first
  // Anything other than a method or a get is dispatched as a put.
  uint16_t flags = member.kind == glim::MemberKind::Method        ? glim::kDispatchMethod
                   : member.kind == glim::MemberKind::PropertyGet ? glim::kDispatchPropertyGet
                                                                  : glim::kDispatchPropertyPut;
  // A put passes its value as one named argument with the id kDispIdPropertyPut; methods and gets
  // name none.
  glim::DispId named = glim::kDispIdPropertyPut;
  bool put = member.kind == glim::MemberKind::PropertyPut;
  glim::DispParams params{values.data(), put ? &named : nullptr, static_cast<uint32_t>(values.size()), put ? 1u : 0u};
  glim::HResult hr = automation->Invoke(member.dispid, glim::kNullGuid, kLocaleEnglishUs, flags, &params, result, nullptr);
  // The converted arguments are cleared after Invoke whatever it returned; `result` is left to the
  // caller.
  for (glim::Variant& value : values) glim::VariantClear(&value);
  return hr;
}

// The type information of interface 0, or null when there is no automation object or GetTypeInfo
// fails.
const glim::InterfaceInfo* TypeInformation(glim::Dispatch* automation) {
  const glim::InterfaceInfo* info = nullptr;
  if (!automation || glim::Failed(automation->GetTypeInfo(0, &info))) return nullptr;
  return info;
}

// The put sharing the get's dispid, or null when the property has none and is read-only.
const glim::MemberInfo* FindPut(const glim::InterfaceInfo& info, const glim::MemberInfo& get) {
  return glim::FindMember(info, get.dispid, glim::MemberKind::PropertyPut);
}

// Needs at least one of `get` and `put`; the name, type and help come from the get when there is
// one. The property's type is the kind of that member's first parameter. The closures keep
// `player` and the member pointers and use them at every access, asking the player for its
// automation object each time.
BusProperty MakeProperty(RemotePlayer* player, const glim::MemberInfo* get, const glim::MemberInfo* put) {
  const glim::MemberInfo& any = get ? *get : *put;
  BusProperty property{QString::fromLatin1(any.name), DbusSignature(any.params[0].kind), {}, {}, true,
                       QString::fromLatin1(any.help)};
  if (get) {
    property.get = [player, get] {
      glim::Variant value;
      glim::HResult hr = Call(player->Automation(), *get, {}, &value);
      // A failed get clears whatever the call may have left in `value` and answers with the error
      // instead of a value.
      if (glim::Failed(hr)) {
        glim::VariantClear(&value);
        BusError error = AutomationError(hr, QString::fromLatin1(get->name));
        return BusReply{{}, error};
      }
      return BusReply::Value(FromVariant(&value, get->params[0].kind));
    };
  }
  if (put) {
    // The bus value is passed as the put's single argument; std::nullopt tells the BusObject the
    // set succeeded.
    property.set = [player, put](const QVariant& value) -> std::optional<BusError> {
      glim::HResult hr = Call(player->Automation(), *put, {value}, nullptr);
      if (glim::Failed(hr)) return AutomationError(hr, QString::fromLatin1(put->name));
      return std::nullopt;
    };
  }
  return property;
}

// Every declared parameter becomes an input argument with its D-Bus type, in declaration order,
// which is the order Call converts them in. A method's return value is cleared and not sent: on
// success the reply is always empty.
BusMethod MakeMethod(RemotePlayer* player, const glim::MemberInfo* member) {
  BusMethod method{QString::fromLatin1(member->name), {}, {}, {}, QString::fromLatin1(member->help)};
  for (uint32_t i = 0; i < member->paramCount; ++i) {
    method.in.push_back({QString::fromLatin1(member->params[i].name), DbusSignature(member->params[i].kind)});
  }
  method.call = [player, member](const QVariantList& args) {
    glim::Variant result;
    glim::HResult hr = Call(player->Automation(), *member, args, &result);
    glim::VariantClear(&result);
    if (glim::Failed(hr)) return BusReply{{}, AutomationError(hr, QString::fromLatin1(member->name))};
    return BusReply::None();
  };
  return method;
}

// Added beside the type information's members. It opens a movie through the RemotePlayer, and a
// location the player refuses becomes UnsupportedLocation with the player's own message.
BusMethod OpenLocationMethod(RemotePlayer* player) {
  BusMethod method{QStringLiteral("OpenLocation"), {{QStringLiteral("location"), QStringLiteral("s")}}, {}, {},
                   QStringLiteral("Open a movie: an absolute path, or a file:, http: or https: location")};
  method.call = [player](const QVariantList& args) {
    std::string error;
    if (!player->Open(args[0].toString().toStdString(), &error)) {
      return BusReply::Fail(QStringLiteral("org.glimplay.Error.UnsupportedLocation"), QString::fromStdString(error));
    }
    return BusReply::None();
  };
  return method;
}

// The signal list is fixed whatever the type information holds; the Emit calls below use these
// names and argument types.
std::vector<BusSignal> NotificationSignals() {
  auto arg = [](const char* name, const char* signature) {
    return BusArg{QLatin1String(name), QLatin1String(signature)};
  };
  return {
      {QStringLiteral("ReadyStateChanged"), {arg("state", "i")}, QStringLiteral("The ready state was set (3 loading, 4 complete)")},
      {QStringLiteral("Progress"), {arg("percent", "i")}, QStringLiteral("The movie's download progressed")},
      {QStringLiteral("Command"), {arg("command", "s"), arg("args", "s")}, QStringLiteral("The movie sent a GMCommand")},
      {QStringLiteral("FrameChanged"), {arg("frame", "i")}, QStringLiteral("Another frame is shown")},
      {QStringLiteral("PlayStateChanged"), {arg("playing", "b")}, QStringLiteral("The movie started or stopped playing")},
      {QStringLiteral("LocationOpened"), {arg("location", "s"), arg("target", "s")},
       QStringLiteral("The movie opened an allowed location with the desktop's handler")},
      {QStringLiteral("LocationRefused"), {arg("location", "s"), arg("reason", "s")},
       QStringLiteral("The movie asked for a location the player does not open")},
      {QStringLiteral("DownloadEnded"), {arg("ok", "b"), arg("message", "s")}, QStringLiteral("The movie's download ended")},
      {QStringLiteral("MovieProblemFound"), {arg("message", "s")}, QStringLiteral("The movie cannot be shown")},
  };
}

}  // namespace

// Example: E_PENDING for TotalFrames gives org.glimplay.Error.Pending with "TotalFrames: not known
// yet: the movie's header has not arrived (…)". The parentheses hold glim::ResultText's wording of
// the result.
BusError AutomationError(glim::HResult hr, const QString& member) {
  if (hr == glim::E_UNEXPECTED) {
    return {QStringLiteral("org.glimplay.Error.NoPlayer"), member + QStringLiteral(": the player control is not running")};
  }
  for (const ErrorName& entry : kErrorNames) {
    if (entry.hr == hr) {
      return {QLatin1String(entry.name), QStringLiteral("%1: %2 (%3)").arg(member, QLatin1String(entry.text),
                                                                         QString::fromStdString(glim::ResultText(hr)))};
    }
  }
  return {QStringLiteral("org.glimplay.Error.Failed"),
          QStringLiteral("%1: failed (%2)").arg(member, QString::fromStdString(glim::ResultText(hr)))};
}

// Without type information, the interface holds only the signals and OpenLocation.
BusInterface MakePlayerInterface(RemotePlayer* player) {
  BusInterface interface{QLatin1String(kPlayerInterfaceName), {}, {}, NotificationSignals()};
  const glim::InterfaceInfo* info = TypeInformation(player->Automation());
  if (info) {
    // Each dispid yields one property: a get takes its matching put along, and a put is added
    // alone only when no get shares its dispid, so a read-write pair is not listed twice. The
    // pointers handed on here point into info->members.
    for (const glim::MemberInfo& member : info->members) {
      switch (member.kind) {
        case glim::MemberKind::Method:
          interface.methods.push_back(MakeMethod(player, &member));
          break;
        case glim::MemberKind::PropertyGet:
          interface.properties.push_back(MakeProperty(player, &member, FindPut(*info, member)));
          break;
        case glim::MemberKind::PropertyPut:  // a property that can only be set
          if (!glim::FindMember(*info, member.dispid, glim::MemberKind::PropertyGet)) {
            interface.properties.push_back(MakeProperty(player, nullptr, &member));
          }
          break;
      }
    }
  }
  // OpenLocation comes last, after the control's own methods.
  interface.methods.push_back(OpenLocationMethod(player));
  return interface;
}

DbusPlayer::DbusPlayer(RemotePlayer* player)
    : player_(player),
      object_(std::make_unique<BusObject>(QLatin1String(kPlayerObjectPath),
                                          std::vector<BusInterface>{MakePlayerInterface(player)},
                                          [player] { return player->Busy(); })) {
  // playing_ starts at the current state, so the first Poll does not announce a change that did
  // not happen.
  playing_ = player_->Playing();
}

bool DbusPlayer::Attach(const QDBusConnection& connection) { return object_->Attach(connection); }

// While the player is busy nothing is compared, and a later Poll catches up. Example: with
// playing_ false and Playing() now true, one PlayStateChanged(true) goes out, and later polls stay
// silent until playback stops. Refresh then has the BusObject compare property values.
void DbusPlayer::Poll() {
  if (player_->Busy()) return;
  bool playing = player_->Playing();
  if (playing != playing_) {
    playing_ = playing;
    Emit("PlayStateChanged", {playing});
  }
  object_->Refresh();
}

// Callers cast int32_t to int for QVariant, matching the "i" declared in NotificationSignals.
void DbusPlayer::Emit(const char* signal, const QVariantList& args) {
  object_->EmitSignal(QLatin1String(kPlayerInterfaceName), QLatin1String(signal), args);
}

// Notifications that can follow a change of state run Poll after their signal, so property changes
// go out at once rather than waiting for the next Poll.
void DbusPlayer::ReadyStateChanged(int32_t state) {
  Emit("ReadyStateChanged", {static_cast<int>(state)});
  Poll();
}

// Progress, Command and the location and problem notifications only emit; they do not run Poll.
void DbusPlayer::Progress(int32_t percent) { Emit("Progress", {static_cast<int>(percent)}); }

void DbusPlayer::Command(const std::string& command, const std::string& args) {
  Emit("Command", {QString::fromStdString(command), QString::fromStdString(args)});
}

// Told by the view the moment playback starts or stops; Poll also catches what nobody tells.
void DbusPlayer::PlayStateChanged(bool) { Poll(); }

void DbusPlayer::FrameChanged(int32_t frame) {
  Emit("FrameChanged", {static_cast<int>(frame)});
  Poll();
}

void DbusPlayer::OpenLocation(const std::string& location, const std::string& target) {
  Emit("LocationOpened", {QString::fromStdString(location), QString::fromStdString(target)});
}

void DbusPlayer::LocationRefused(const std::string& location, const std::string& reason) {
  Emit("LocationRefused", {QString::fromStdString(location), QString::fromStdString(reason)});
}

void DbusPlayer::DownloadEnded(bool ok, const std::string& message) {
  Emit("DownloadEnded", {ok, QString::fromStdString(message)});
  Poll();
}

void DbusPlayer::MovieProblemFound(const std::string& message) {
  Emit("MovieProblemFound", {QString::fromStdString(message)});
}

// A new movie only runs Poll; its location is not sent as a signal of its own.
void DbusPlayer::MovieChanged(const std::string&) { Poll(); }

}  // namespace desktop
