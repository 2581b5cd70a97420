// The single-instance name on the session bus: a private connection, the exported hand-over
// method, and the second launch's synchronous call to the owner.
#include "shell/instance/single_instance.h"

#include <gio/gio.h>

namespace quelvar::shell {

struct SingleInstance {
  GDBusConnection* connection = nullptr;
  GDBusNodeInfo* node = nullptr;
  guint registration = 0;
  HandOver on_hand_over;
  bool owns_name = false;
};

namespace {

constexpr const char* kIntrospection =
    "<node>"
    "  <interface name='org.SingleInstance.DBus'>"
    "    <method name='ExecuteCallback'>"
    "      <arg type='as' name='arguments' direction='in'/>"
    "      <arg type='s' name='working_directory' direction='in'/>"
    "    </method>"
    "  </interface>"
    "</node>";

constexpr int kCallTimeoutMs = 5000;
// RequestName's flag and answers, from the message bus's own interface.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

void execute_callback(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* instance = static_cast<SingleInstance*>(data);
  if (g_strcmp0(method, "ExecuteCallback") != 0) {  // introspection admits no other
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  GVariantIter* iter = nullptr;
  const gchar* cwd = nullptr;
  g_variant_get(parameters, "(as&s)", &iter, &cwd);
  std::vector<std::string> arguments;
  const gchar* argument = nullptr;
  while (g_variant_iter_loop(iter, "&s", &argument)) arguments.emplace_back(argument);
  g_variant_iter_free(iter);
  std::string working_directory = cwd;
  // Answer first: the later launch waits for this reply before it can exit.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (instance->on_hand_over) instance->on_hand_over(std::move(arguments), std::move(working_directory));
}

const GDBusInterfaceVTable kVTable = {execute_callback, nullptr, nullptr, {}};

// A connection of our own rather than GLib's shared one: releasing it at restart is then ours
// alone, and a lost bus does not end the process.
GDBusConnection* connect_session_bus() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!address) return nullptr;
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
  g_free(address);
  return connection;
}

std::string one_line(const GError* error) {
  std::string text = error && error->message ? error->message : "unknown error";
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

void SingleInstanceDeleter::operator()(SingleInstance* instance) const {
  if (!instance) return;
  if (instance->registration) g_dbus_connection_unregister_object(instance->connection, instance->registration);
  if (instance->connection) {
    g_dbus_connection_close_sync(instance->connection, nullptr, nullptr);
    g_object_unref(instance->connection);
  }
  if (instance->node) g_dbus_node_info_unref(instance->node);
  delete instance;
}

ClaimOutcome claim_single_instance(std::span<const std::string> arguments, const std::string& working_directory,
                                   HandOver on_hand_over) {
  ClaimOutcome outcome;
  GDBusConnection* connection = connect_session_bus();
  if (!connection) return outcome;  // no session bus: alone, silently
  SingleInstanceHandle instance(new SingleInstance{connection, nullptr, 0, std::move(on_hand_over), false});

  // Exported before the name is asked for, so a launch that finds the name ours finds the method.
  instance->node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  instance->registration = g_dbus_connection_register_object(
      connection, std::string(kSingleInstancePath).c_str(), instance->node->interfaces[0], &kVTable, instance.get(),
      nullptr, nullptr);

  const std::string name(kSingleInstanceBusName);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      nullptr, &error);
  if (!reply) {  // a bus that will not name us is no bus to share
    g_error_free(error);
    return outcome;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
    instance->owns_name = true;
    outcome.claim = Claim::first;
    outcome.instance = std::move(instance);
    return outcome;
  }

  // Taken: hand over to the owner.
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const std::string& argument : arguments) g_variant_builder_add(&list, "s", argument.c_str());
  reply = g_dbus_connection_call_sync(connection, name.c_str(), std::string(kSingleInstancePath).c_str(),
                                      std::string(kSingleInstanceInterface).c_str(), "ExecuteCallback",
                                      g_variant_new("(ass)", &list, working_directory.c_str()), nullptr,
                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  outcome.claim = Claim::handed_over;
  if (reply) {
    g_variant_unref(reply);
  } else {
    outcome.failure = one_line(error);
    g_error_free(error);
  }
  return outcome;
}

void release_single_instance(SingleInstance& instance) {
  if (instance.registration) {
    g_dbus_connection_unregister_object(instance.connection, instance.registration);
    instance.registration = 0;
  }
  if (instance.owns_name) {
    GVariant* reply = g_dbus_connection_call_sync(
        instance.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", std::string(kSingleInstanceBusName).c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    instance.owns_name = false;
  }
  g_dbus_connection_flush_sync(instance.connection, nullptr, nullptr);
}

}  // namespace quelvar::shell
