/*
 * Answers D-Bus calls for one object from tables of interfaces. handleMessage queues each call
 * while busy_ answers true or earlier calls still wait; otherwise Serve routes it to the
 * Properties, Introspectable or Peer handlers, or to a table method once its argument signature
 * matches. Reply sends the result unless the caller asked for no reply. For change signals, Attach
 * records the readable values in sent_. Refresh arms a zero-delay single-shot timer, and
 * SendChanges compares the getters against sent_ and emits PropertiesChanged for each interface.
 * Nothing is sent before connection_ is set, either by Attach or by the first call that arrives.
 */
#include "bus_object.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

namespace desktop {
namespace {

constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kIntrospectableInterface[] = "org.freedesktop.DBus.Introspectable";
constexpr char kPeerInterface[] = "org.freedesktop.DBus.Peer";
// Both the retry of held calls and a refresh deferred while busy wait this long between tries.
constexpr int kHeldRetryMs = 10;  // the modal loops poll in 10 ms slices

// What the object answers beside its own interfaces.
constexpr char kStandardInterfacesXml[] = R"(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg name="interface_name" type="s" direction="in"/><arg name="property_name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
    <method name="GetAll"><arg name="interface_name" type="s" direction="in"/><arg name="properties" type="a{sv}" direction="out"/></method>
    <method name="Set"><arg name="interface_name" type="s" direction="in"/><arg name="property_name" type="s" direction="in"/><arg name="value" type="v" direction="in"/></method>
    <signal name="PropertiesChanged"><arg name="interface_name" type="s"/><arg name="changed_properties" type="a{sv}"/><arg name="invalidated_properties" type="as"/></signal>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml_data" type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Peer">
    <method name="Ping"/>
  </interface>
)";

// Doc strings go inside a double-quoted attribute, so quotes, ampersands and angle brackets must
// be escaped to keep the XML well formed.
QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

QString DocAnnotation(const QString& doc, const QString& indent) {
  // An empty doc adds no annotation line.
  if (doc.isEmpty()) return {};
  return indent + QStringLiteral("<annotation name=\"org.gtk.GDBus.DocString\" value=\"%1\"/>\n").arg(Escaped(doc));
}

QString ArgsXml(const std::vector<BusArg>& args, const char* direction) {
  QString xml;
  for (const BusArg& arg : args) {
    xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\"").arg(arg.name, arg.signature);
    // A null direction leaves out the attribute, as a signal's arguments carry none.
    if (direction) xml += QStringLiteral(" direction=\"%1\"").arg(QLatin1String(direction));
    xml += QStringLiteral("/>\n");
  }
  return xml;
}

QString Signature(const std::vector<BusArg>& args) {
  QString signature;
  // For example, arguments typed "s" and "a{sv}" give "sa{sv}", which is then compared with the
  // incoming call's signature.
  for (const BusArg& arg : args) signature += arg.signature;
  return signature;
}

// The D-Bus signature a value read from the bus (or made by a getter) marshals to.
QString SignatureOf(const QVariant& value) {
  // Maps are named as a{sv} directly; any other type is looked up in Qt's D-Bus type registry. An
  // unregistered type gives an empty signature, which matches no property.
  if (value.metaType() == QMetaType::fromType<QVariantMap>()) return QStringLiteral("a{sv}");
  const char* signature = QDBusMetaType::typeToSignature(value.metaType());
  return signature ? QString::fromLatin1(signature) : QString();
}

// Values compared as the bus sees them: maps by their entries, object paths by their text.
bool SameValue(const QVariant& a, const QVariant& b) {
  // Different types never compare equal, so an int 1 following a qlonglong 1 counts as a change.
  if (a.metaType() != b.metaType()) return false;
  if (a.metaType() == QMetaType::fromType<QVariantMap>()) {
    QVariantMap left = a.toMap(), right = b.toMap();
    // QMap keeps its keys sorted, so two maps with the same keys match whatever order they were
    // filled in.
    if (left.keys() != right.keys()) return false;
    for (auto it = left.cbegin(); it != left.cend(); ++it) {
      if (!SameValue(it.value(), right.value(it.key()))) return false;
    }
    return true;
  }
  if (a.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
    return a.value<QDBusObjectPath>().path() == b.value<QDBusObjectPath>().path();
  }
  return a == b;
}

}  // namespace

QString IntrospectionXml(const std::vector<BusInterface>& interfaces) {
  QString xml;
  for (const BusInterface& interface : interfaces) {
    xml += QStringLiteral("  <interface name=\"%1\">\n").arg(interface.name);
    for (const BusMethod& method : interface.methods) {
      xml += QStringLiteral("    <method name=\"%1\">\n").arg(method.name);
      xml += ArgsXml(method.in, "in") + ArgsXml(method.out, "out") + DocAnnotation(method.doc, QStringLiteral("      "));
      xml += QStringLiteral("    </method>\n");
    }
    for (const BusSignal& signal : interface.signalList) {
      xml += QStringLiteral("    <signal name=\"%1\">\n").arg(signal.name);
      xml += ArgsXml(signal.args, nullptr) + DocAnnotation(signal.doc, QStringLiteral("      "));
      xml += QStringLiteral("    </signal>\n");
    }
    for (const BusProperty& property : interface.properties) {
      // With no getter the access is write, with a getter and a setter it is readwrite, and with a
      // getter alone it is read.
      const char* access = !property.get ? "write" : property.set ? "readwrite" : "read";
      xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\">\n")
                 .arg(property.name, property.signature, QLatin1String(access));
      // Only the non-default case is annotated, since a missing annotation means the signal is
      // sent.
      if (!property.emitsChange) {
        xml += QStringLiteral(
            "      <annotation name=\"org.freedesktop.DBus.Property.EmitsChangedSignal\" value=\"false\"/>\n");
      }
      xml += DocAnnotation(property.doc, QStringLiteral("      "));
      xml += QStringLiteral("    </property>\n");
    }
    xml += QStringLiteral("  </interface>\n");
  }
  return xml;
}

BusObject::BusObject(QString path, std::vector<BusInterface> interfaces, std::function<bool()> busy)
    : path_(std::move(path)), interfaces_(std::move(interfaces)), busy_(std::move(busy)) {
  // The held-call timer repeats until the queue empties; the refresh timer fires once, on the next
  // turn of the event loop.
  heldTimer_.setInterval(kHeldRetryMs);
  QObject::connect(&heldTimer_, &QTimer::timeout, this, [this] { ServeHeld(); });
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(0);
  QObject::connect(&refreshTimer_, &QTimer::timeout, this, [this] { SendChanges(); });
}

BusObject::~BusObject() {
  if (connection_) connection_->unregisterObject(path_);
}

bool BusObject::Attach(QDBusConnection connection) {
  // SingleNode serves only this exact path, not the paths below it.
  if (!connection.registerVirtualObject(path_, this, QDBusConnection::SingleNode)) return false;
  connection_ = connection;
  // What a client can read now is what it starts from: only later changes are signalled.
  for (const BusInterface& interface : interfaces_) {
    // operator[] creates an empty map for every interface, even one without tracked properties.
    QVariantMap& values = sent_[interface.name];
    for (const BusProperty& property : interface.properties) {
      if (!property.get || !property.emitsChange) continue;
      BusReply reply = property.get();
      // A getter that fails now is not recorded, so its first readable value later is reported as
      // a change.
      if (!reply.error && !reply.values.isEmpty()) values.insert(property.name, reply.values.front());
    }
  }
  return true;
}

void BusObject::Refresh() {
  // While a refresh is pending, further calls merge into it; before a connection exists they do
  // nothing.
  if (connection_ && !refreshTimer_.isActive()) refreshTimer_.start();
}

void BusObject::EmitSignal(const QString& interfaceName, const QString& signalName, const QVariantList& args) {
  if (!connection_) return;
  QDBusMessage signal = QDBusMessage::createSignal(path_, interfaceName, signalName);
  signal.setArguments(args);
  connection_->send(signal);
}

bool BusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  // Returning false leaves signals, replies and errors to Qt.
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  if (!connection_) connection_ = connection;
  // Once anything is held, new calls queue behind it even when busy_ is false, so calls keep their
  // arrival order.
  if (!held_.empty() || (busy_ && busy_())) {
    held_.push_back(message);
    if (!heldTimer_.isActive()) heldTimer_.start();
    return true;
  }
  Serve(message);
  return true;
}

QString BusObject::introspect(const QString& path) const {
  return path == path_ ? IntrospectionXml(interfaces_) : QString();
}

void BusObject::ServeHeld() {
  // busy_ is checked again before each call, so a handler that makes it true stops the rest from
  // being served.
  while (!held_.empty() && !(busy_ && busy_())) {
    QDBusMessage message = held_.front();
    held_.erase(held_.begin());
    Serve(message);
  }
  // The timer keeps running while any call remains held.
  if (held_.empty()) heldTimer_.stop();
}

void BusObject::Serve(const QDBusMessage& message) {
  const QString& interfaceName = message.interface();
  // Every Properties member goes to ServeProperties, which rejects the ones it does not know.
  if (interfaceName == QLatin1String(kPropertiesInterface)) return ServeProperties(message);
  if (interfaceName == QLatin1String(kIntrospectableInterface) && message.member() == QLatin1String("Introspect")) {
    QString xml = QStringLiteral(
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n");
    // The standard interfaces come before the table's own interfaces, all inside one node element.
    xml += QLatin1String(kStandardInterfacesXml) + IntrospectionXml(interfaces_) + QStringLiteral("</node>\n");
    return Reply(message, BusReply::Value(xml));
  }
  if (interfaceName == QLatin1String(kPeerInterface) && message.member() == QLatin1String("Ping")) {
    return Reply(message, BusReply::None());
  }
  // A call may leave out the interface: the first method of that name answers.
  for (const BusInterface& interface : interfaces_) {
    if (!interfaceName.isEmpty() && interface.name != interfaceName) continue;
    for (const BusMethod& method : interface.methods) {
      if (method.name != message.member()) continue;
      // A signature mismatch is answered at once; no other interface with a method of the same
      // name is tried.
      if (message.signature() != Signature(method.in)) {
        return Reply(message, BusReply::Fail(QLatin1String(kErrorInvalidArgs),
                                             QStringLiteral("%1 takes arguments of type \"%2\", not \"%3\"")
                                                 .arg(method.name, Signature(method.in), message.signature())));
      }
      return Reply(message, method.call(message.arguments()));
    }
  }
  // A known interface without the member gets UnknownMethod; an interface the object does not have
  // gets UnknownInterface.
  if (!interfaceName.isEmpty() && !FindInterface(interfaceName)) {
    return Reply(message, BusReply::Fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                         QStringLiteral("%1 has no interface %2").arg(path_, interfaceName)));
  }
  Reply(message, BusReply::Fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                QStringLiteral("%1 has no method %2").arg(path_, message.member())));
}

void BusObject::ServeProperties(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  const QString member = message.member();
  // The expected signatures: GetAll takes the interface name, Get adds the property name, and Set
  // adds the value as a variant.
  const QString wanted = member == QLatin1String("GetAll") ? QStringLiteral("s")
                         : member == QLatin1String("Get")  ? QStringLiteral("ss")
                         : member == QLatin1String("Set")  ? QStringLiteral("ssv")
                                                           : QString();
  if (wanted.isEmpty()) {
    return Reply(message, BusReply::Fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                         QStringLiteral("Properties has no method %1").arg(member)));
  }
  // Because the signature is checked first, the args indexed below are known to exist and to hold
  // strings and a variant.
  if (message.signature() != wanted) {
    return Reply(message, BusReply::Fail(QLatin1String(kErrorInvalidArgs),
                                         QStringLiteral("%1 takes \"%2\"").arg(member, wanted)));
  }
  const BusInterface* interface = FindInterface(args[0].toString());
  if (!interface) {
    return Reply(message, BusReply::Fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                         QStringLiteral("%1 has no interface %2").arg(path_, args[0].toString())));
  }
  if (member == QLatin1String("GetAll")) {
    QVariantMap all;
    for (const BusProperty& property : interface->properties) {
      // Write-only properties and those whose getter fails are left out of the map rather than
      // failing the whole call.
      if (!property.get) continue;
      BusReply reply = property.get();
      if (!reply.error && !reply.values.isEmpty()) all.insert(property.name, reply.values.front());
    }
    return Reply(message, BusReply::Value(all));
  }
  const BusProperty* property = FindProperty(*interface, args[1].toString());
  if (!property) {
    return Reply(message, BusReply::Fail(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                         QStringLiteral("%1 has no property %2").arg(interface->name, args[1].toString())));
  }
  if (member == QLatin1String("Get")) {
    if (!property->get) {
      return Reply(message, BusReply::Fail(QStringLiteral("org.freedesktop.DBus.Error.PropertyWriteOnly"),
                                           QStringLiteral("%1 can only be set").arg(property->name)));
    }
    BusReply reply = property->get();
    if (!reply.error && !reply.values.isEmpty()) {
      // Get's out argument has type "v", so the first value is wrapped in a QDBusVariant.
      reply.values = {QVariant::fromValue(QDBusVariant(reply.values.front()))};
    }
    return Reply(message, reply);
  }
  if (!property->set) {
    return Reply(message, BusReply::Fail(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                         QStringLiteral("%1 is read-only").arg(property->name)));
  }
  QVariant value = args[2].value<QDBusVariant>().variant();
  // For example, a client sending an int to an "x" property yields "i", and the call fails with
  // InvalidArgs before the setter runs.
  if (SignatureOf(value) != property->signature) {
    return Reply(message, BusReply::Fail(QLatin1String(kErrorInvalidArgs),
                                         QStringLiteral("%1 takes a value of type \"%2\", not \"%3\"")
                                             .arg(property->name, property->signature, SignatureOf(value))));
  }
  std::optional<BusError> error = property->set(value);
  Reply(message, error ? BusReply{{}, error} : BusReply::None());
  // The refresh comes after any Set, even a failed one; it sends only the differences, so an
  // unchanged value costs no signal.
  Refresh();
}

void BusObject::SendChanges() {
  if (!connection_) return;
  if (busy_ && busy_()) {
    // A refresh that falls while busy retries after the same delay as held calls.
    refreshTimer_.start(kHeldRetryMs);
    return;
  }
  for (const BusInterface& interface : interfaces_) {
    QVariantMap& sent = sent_[interface.name];
    QVariantMap changed;
    QStringList invalidated;
    for (const BusProperty& property : interface.properties) {
      if (!property.get || !property.emitsChange) continue;
      BusReply reply = property.get();
      if (reply.error || reply.values.isEmpty()) {
        // An unreadable property is reported as invalidated only if a value for it was sent
        // before; otherwise it stays silent.
        if (sent.remove(property.name) > 0) invalidated.push_back(property.name);
        continue;
      }
      const QVariant& value = reply.values.front();
      auto it = sent.constFind(property.name);
      // A value equal to the one last sent is skipped.
      if (it != sent.constEnd() && SameValue(*it, value)) continue;
      sent.insert(property.name, value);
      changed.insert(property.name, value);
    }
    if (changed.isEmpty() && invalidated.isEmpty()) continue;
    QDBusMessage signal = QDBusMessage::createSignal(path_, QLatin1String(kPropertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments follow the standard PropertiesChanged signature: the interface name, a map of
    // changed values and a list of invalidated names.
    signal << interface.name << changed << invalidated;
    connection_->send(signal);
  }
}

const BusInterface* BusObject::FindInterface(const QString& name) const {
  for (const BusInterface& interface : interfaces_) {
    // The first interface with that name wins.
    if (interface.name == name) return &interface;
  }
  return nullptr;
}

const BusProperty* BusObject::FindProperty(const BusInterface& interface, const QString& name) const {
  for (const BusProperty& property : interface.properties) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

void BusObject::Reply(const QDBusMessage& call, const BusReply& reply) {
  // No reply goes out for a call flagged as needing none, or before a connection is known.
  if (!connection_ || !call.isReplyRequired()) return;
  if (reply.error) {
    connection_->send(call.createErrorReply(reply.error->name, reply.error->message));
  } else {
    connection_->send(call.createReply(reply.values));
  }
}

}  // namespace desktop
