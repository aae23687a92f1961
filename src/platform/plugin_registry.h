#pragma once

// The seam to native plug-ins (TapTapBridge, WindowLayoutBridge, DirichletBridge,
// TakuBridge): singletons by name that answer method calls with records and raise
// signals. A signal may be raised on any thread; it is queued and handed to its handlers
// on the main thread when the host drains the queue, once a frame, in arrival order.
// On the desktop the singletons are simulations registered by the host (or by tests).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::platform {

class PluginRegistry;
struct PluginSignalQueue;

class Plugin {
  public:
    virtual ~Plugin() = default;
    // The capability query: whether the plug-in offers the operation.
    virtual bool has_method(std::string_view method) const = 0;
    // Null for an operation the plug-in does not offer.
    virtual Value call(std::string_view method, const Array& args) = 0;

  protected:
    // Queues a signal of this plug-in; safe from any thread. Dropped while the plug-in is
    // not registered.
    void emit_signal(std::string_view signal, Array args = {});

  private:
    friend class PluginRegistry;
    void attach(std::string name, const std::shared_ptr<PluginSignalQueue>& queue);
    void detach();

    std::mutex attach_mutex_;
    std::string name_;
    std::weak_ptr<PluginSignalQueue> queue_;
};

// A plug-in made of functions, for desktop simulations and tests.
class SimplePlugin : public Plugin {
  public:
    using Method = std::function<Value(const Array&)>;
    void add_method(std::string name, Method method);
    bool has_method(std::string_view method) const override;
    Value call(std::string_view method, const Array& args) override;
    using Plugin::emit_signal;

  private:
    std::map<std::string, Method, std::less<>> methods_;
};

using PluginConnection = uint64_t;
using PluginSignalHandler = std::function<void(const Array& args)>;

class PluginRegistry {
  public:
    PluginRegistry();
    ~PluginRegistry();
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    // False when the name is taken or the plug-in is null.
    bool register_singleton(const std::string& name, std::shared_ptr<Plugin> plugin);
    bool unregister_singleton(std::string_view name);
    bool has_singleton(std::string_view name) const;
    std::shared_ptr<Plugin> get_singleton(std::string_view name) const;
    // False when the plug-in is absent or does not offer the operation.
    bool has_method(std::string_view plugin, std::string_view method) const;
    // Null when the plug-in is absent or does not offer the operation.
    Value call(std::string_view plugin, std::string_view method, const Array& args = {});

    // Handlers run on the thread that drains, never inside emit. A plug-in need not be
    // registered yet for a connection to its signal.
    PluginConnection connect(std::string plugin, std::string signal, PluginSignalHandler handler);
    bool disconnect(PluginConnection id);
    bool is_connected(PluginConnection id) const;

    // Queues a signal as if the plug-in raised it; safe from any thread.
    void emit(std::string_view plugin, std::string_view signal, Array args = {});
    size_t pending() const;
    // Delivers the signals queued before this call, in arrival order, to the handlers
    // connected at the moment of each delivery. Signals raised meanwhile wait for the next
    // drain. Returns the number of signals taken from the queue.
    size_t drain();

  private:
    struct Connection {
        std::string plugin;
        std::string signal;
        std::shared_ptr<PluginSignalHandler> handler;
    };

    std::map<std::string, std::shared_ptr<Plugin>, std::less<>> singletons_;
    std::map<PluginConnection, Connection> connections_;
    PluginConnection next_connection_ = 1;
    std::shared_ptr<PluginSignalQueue> queue_;
};

}  // namespace veltmar::platform
