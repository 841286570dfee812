#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gio/gio.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tarnwick::test {

// Watches the session bus, as a D-Bus monitor, for the method calls this process makes to the
// Secret Service, so a test can see how often the store is asked.
class SecretServiceCalls {
public:
    SecretServiceCalls() {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address == nullptr) {
            throw std::runtime_error("no session bus");
        }
        GError* error = nullptr;
        // The store talks over the process's shared session connection; only its calls count.
        session_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        Check(error);
        sender_ = g_dbus_connection_get_unique_name(session_);
        monitor_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        Check(error);
        filter_ =
            g_dbus_connection_add_filter(monitor_, &SecretServiceCalls::Filter, this, nullptr);
        const gchar* rules[] = {
            "type='method_call',interface='org.freedesktop.Secret.Service'",
            "type='method_call',interface='org.freedesktop.Secret.Collection'",
            "type='method_call',interface='org.freedesktop.Secret.Item'",
            "type='method_call',interface='org.freedesktop.DBus.Properties'",
            "type='method_call',interface='org.freedesktop.DBus.Peer',member='Ping'",
            nullptr,
        };
        GVariant* reply = g_dbus_connection_call_sync(
            monitor_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.Monitoring", "BecomeMonitor", g_variant_new("(^asu)", rules, 0u),
            nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        Check(error);
        g_variant_unref(reply);
    }
    ~SecretServiceCalls() {
        g_dbus_connection_remove_filter(monitor_, filter_);
        g_dbus_connection_close_sync(monitor_, nullptr, nullptr);
        g_object_unref(monitor_);
        g_object_unref(session_);
    }
    SecretServiceCalls(const SecretServiceCalls&) = delete;
    SecretServiceCalls& operator=(const SecretServiceCalls&) = delete;

    // The calls seen since the last Take, by "Interface.Member" without the common prefix
    // ("Secret.Service.SearchItems"), once every call this process sent before has arrived.
    std::map<std::string, int> Take() {
        std::unique_lock lock(mutex_);
        const int pingsBefore = pings_;
        lock.unlock();
        // A ping from the connection the store uses, after its calls: the bus hands the monitor
        // messages of one sender in order.
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            session_, "org.freedesktop.secrets", "/", "org.freedesktop.DBus.Peer", "Ping", nullptr,
            nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        Check(error);
        g_variant_unref(reply);
        lock.lock();
        if (!seen_.wait_for(lock, std::chrono::seconds(10), [&] { return pings_ > pingsBefore; })) {
            throw std::runtime_error("the monitor saw no ping");
        }
        std::map<std::string, int> calls;
        calls.swap(calls_);
        return calls;
    }

private:
    static void Check(GError* error) {
        if (error != nullptr) {
            const std::string text = error->message;
            g_error_free(error);
            throw std::runtime_error(text);
        }
    }

    // Runs on the monitor connection's own thread. Monitored calls are dropped after counting,
    // so the connection never answers them.
    static GDBusMessage* Filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer self) {
        if (!incoming ||
            g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            return message;
        }
        auto* calls = static_cast<SecretServiceCalls*>(self);
        const char* sender = g_dbus_message_get_sender(message);
        if (sender == nullptr || calls->sender_ != sender) {
            g_object_unref(message);
            return nullptr;
        }
        std::string name = std::string(g_dbus_message_get_interface(message) != nullptr
                                           ? g_dbus_message_get_interface(message)
                                           : "") +
                           "." + g_dbus_message_get_member(message);
        const std::string prefix = "org.freedesktop.";
        if (name.rfind(prefix, 0) == 0) {
            name.erase(0, prefix.size());
        }
        {
            const std::lock_guard lock(calls->mutex_);
            if (name == "DBus.Peer.Ping") {
                ++calls->pings_;
            } else {
                ++calls->calls_[name];
            }
        }
        calls->seen_.notify_all();
        g_object_unref(message);
        return nullptr;
    }

    GDBusConnection* session_ = nullptr;
    std::string sender_;
    GDBusConnection* monitor_ = nullptr;
    guint filter_ = 0;
    std::mutex mutex_;
    std::condition_variable seen_;
    std::map<std::string, int> calls_;
    int pings_ = 0;
};

} // namespace tarnwick::test
