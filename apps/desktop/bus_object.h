// BusObject: one object of the desktop player on the session bus, served from tables.
//
// An object has interfaces (BusInterface), each a table of properties (name, D-Bus signature, a
// getter, a setter for writable ones), methods (name, arguments, a handler) and signals. From
// these tables BusObject answers everything a client asks of the object:
// - method calls, after checking the call's argument signature against the table (a mismatch is
//   org.freedesktop.DBus.Error.InvalidArgs and the handler never runs);
// - org.freedesktop.DBus.Properties: Get, GetAll (a property whose getter fails is left out),
//   Set (read-only properties are refused, the value's type is checked);
// - org.freedesktop.DBus.Introspectable and Peer;
// - PropertiesChanged: Refresh() asks for one pass, run on the next turn of the event loop, that
//   reads every property marked `emitsChange` and sends one signal per interface with the
//   values that differ from the ones last sent (and, as invalidated, those that can no longer be
//   read). Whoever changes something calls Refresh(); nothing has to know which property a
//   change touches, and several changes in one turn make one signal.
// A handler's failure (BusError) becomes an error reply with the error's name and message.
//
// While `busy` answers true (the player runs a modal loop of its own), calls and refreshes wait
// and are served in arrival order as soon as it answers false.
//
// Usage: BusObject object(path, {interfaces...}, busy); object.Attach(connection) registers it
// at its path; then Refresh() after changes and EmitSignal() for events. GUI thread only: Qt
// delivers the bus's calls on the thread of the object.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace desktop {

// A failed call: a D-Bus error name ("org.glimplay.Error.Pending") and a readable message.
struct BusError {
  QString name;
  QString message;
};

// The outcome of a getter or a method: its out values in order, or an error.
struct BusReply {
  QVariantList values;
  std::optional<BusError> error;

  static BusReply Value(QVariant value) { return {{std::move(value)}, std::nullopt}; }
  static BusReply None() { return {}; }
  static BusReply Fail(QString name, QString message) { return {{}, BusError{std::move(name), std::move(message)}}; }
};

// Standard error names of the bus.
inline constexpr char kErrorInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
inline constexpr char kErrorNotSupported[] = "org.freedesktop.DBus.Error.NotSupported";

struct BusArg {
  QString name;
  QString signature;  // one complete D-Bus type: "i", "s", "a{sv}" ...
};

struct BusProperty {
  QString name;
  QString signature;
  // The value, as the Qt type that marshals to `signature` (int for "i", qlonglong for "x",
  // QDBusObjectPath for "o", QVariantMap for "a{sv}", QStringList for "as" ...).
  std::function<BusReply()> get;
  // Empty for a read-only property. Receives a value already checked against `signature`.
  std::function<std::optional<BusError>(const QVariant& value)> set;
  bool emitsChange = true;  // false: clients must not expect PropertiesChanged for it
  QString doc;
};

struct BusMethod {
  QString name;
  std::vector<BusArg> in;
  std::vector<BusArg> out;
  std::function<BusReply(const QVariantList& args)> call;
  QString doc;
};

struct BusSignal {
  QString name;
  std::vector<BusArg> args;
  QString doc;
};

struct BusInterface {
  QString name;
  std::vector<BusProperty> properties;
  std::vector<BusMethod> methods;
  std::vector<BusSignal> signalList;
};

// The introspection data of the interfaces: <interface> elements without the enclosing <node>.
QString IntrospectionXml(const std::vector<BusInterface>& interfaces);

class BusObject : public QDBusVirtualObject {
 public:
  BusObject(QString path, std::vector<BusInterface> interfaces, std::function<bool()> busy = {});
  ~BusObject() override;
  BusObject(const BusObject&) = delete;
  BusObject& operator=(const BusObject&) = delete;

  // Registers the object at its path on `connection`; false when the path is taken.
  [[nodiscard]] bool Attach(QDBusConnection connection);
  const QString& Path() const { return path_; }

  // Compares the properties with what was last sent on the next turn of the event loop.
  void Refresh();
  // Sends a signal of one of the object's interfaces (arguments as the table gives them).
  void EmitSignal(const QString& interfaceName, const QString& signalName, const QVariantList& args);

  // QDBusVirtualObject
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
  QString introspect(const QString& path) const override;

 private:
  void Serve(const QDBusMessage& message);
  void ServeProperties(const QDBusMessage& message);
  void ServeHeld();
  void SendChanges();
  const BusInterface* FindInterface(const QString& name) const;
  const BusProperty* FindProperty(const BusInterface& interface, const QString& name) const;
  void Reply(const QDBusMessage& call, const BusReply& reply);

  QString path_;
  std::vector<BusInterface> interfaces_;
  std::function<bool()> busy_;
  std::optional<QDBusConnection> connection_;
  std::vector<QDBusMessage> held_;           // calls that arrived while busy, in order
  QTimer heldTimer_;                         // retries them
  QTimer refreshTimer_;                      // single shot: the pending refresh
  QMap<QString, QVariantMap> sent_;          // by interface: the values clients last heard of
};

}  // namespace desktop
