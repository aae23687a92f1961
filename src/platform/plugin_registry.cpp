/*
 * Connects the host with its plug-ins in two directions. Method calls go straight through the
 * registry to the plug-in on the caller's thread, while signals from plug-ins or from emit are
 * appended to one shared queue and reach handlers when drain runs. Locks cover that queue and each
 * plug-in's attachment, but not the maps of singletons and connections, so registering,
 * connecting, calling and draining must not overlap on different threads.
 */
#include "platform/plugin_registry.h"

#include <deque>

namespace veltmar::platform {

// The registry owns the queue and plug-ins hold it weakly, so a plug-in that outlives the registry
// doesn't keep the queue alive.
struct PluginSignalQueue {
    struct Event {
        std::string plugin;
        std::string signal;
        Array args;
    };
    mutable std::mutex mutex;
    std::deque<Event> events;

    void push(std::string_view plugin, std::string_view signal, Array args) {
        std::lock_guard lock(mutex);
        events.push_back(Event{std::string(plugin), std::string(signal), std::move(args)});
    }
};

void Plugin::emit_signal(std::string_view signal, Array args) {
    std::shared_ptr<PluginSignalQueue> queue;
    std::string name;
    {
        // Name and queue are copied under the lock and the push comes after its release, so the
        // attachment and queue mutexes are not held together. The local shared pointer keeps the
        // queue alive until the push ends.
        std::lock_guard lock(attach_mutex_);
        queue = queue_.lock();
        name = name_;
    }
    if (queue) queue->push(name, signal, std::move(args));
}

void Plugin::attach(std::string name, const std::shared_ptr<PluginSignalQueue>& queue) {
    std::lock_guard lock(attach_mutex_);
    name_ = std::move(name);
    queue_ = queue;
}

void Plugin::detach() {
    std::lock_guard lock(attach_mutex_);
    queue_.reset();
}

void SimplePlugin::add_method(std::string name, Method method) {
    methods_[std::move(name)] = std::move(method);
}

bool SimplePlugin::has_method(std::string_view method) const {
    return methods_.find(method) != methods_.end();
}

Value SimplePlugin::call(std::string_view method, const Array& args) {
    auto it = methods_.find(method);
    // A method added with an empty function is still reported by has_method, but calling it gives
    // null instead of throwing.
    if (it == methods_.end() || !it->second) return {};
    return it->second(args);
}

PluginRegistry::PluginRegistry() : queue_(std::make_shared<PluginSignalQueue>()) {}

PluginRegistry::~PluginRegistry() {
    // Others may still hold the plug-in; once detached, its later signals are dropped.
    for (auto& [name, plugin] : singletons_) plugin->detach();
}

bool PluginRegistry::register_singleton(const std::string& name, std::shared_ptr<Plugin> plugin) {
    if (!plugin || name.empty() || singletons_.count(name)) return false;
    plugin->attach(name, queue_);
    singletons_.emplace(name, std::move(plugin));
    return true;
}

bool PluginRegistry::unregister_singleton(std::string_view name) {
    auto it = singletons_.find(name);
    if (it == singletons_.end()) return false;
    // Cuts off new signals only. Those already queued carry the plug-in's name as a copy and are
    // still delivered.
    it->second->detach();
    singletons_.erase(it);
    return true;
}

bool PluginRegistry::has_singleton(std::string_view name) const {
    return singletons_.find(name) != singletons_.end();
}

std::shared_ptr<Plugin> PluginRegistry::get_singleton(std::string_view name) const {
    auto it = singletons_.find(name);
    return it == singletons_.end() ? nullptr : it->second;
}

bool PluginRegistry::has_method(std::string_view plugin, std::string_view method) const {
    auto p = get_singleton(plugin);
    return p && p->has_method(method);
}

Value PluginRegistry::call(std::string_view plugin, std::string_view method, const Array& args) {
    // This shared pointer keeps the plug-in alive through the call, even if the method unregisters
    // its own plug-in.
    auto p = get_singleton(plugin);
    if (!p || !p->has_method(method)) return {};
    return p->call(method, args);
}

PluginConnection PluginRegistry::connect(std::string plugin, std::string signal,
                                         PluginSignalHandler handler) {
    // Ids start at 1, which leaves 0 to mean that no connection was made.
    if (!handler) return 0;
    PluginConnection id = next_connection_++;
    connections_.emplace(id, Connection{std::move(plugin), std::move(signal),
                                        std::make_shared<PluginSignalHandler>(std::move(handler))});
    return id;
}

bool PluginRegistry::disconnect(PluginConnection id) {
    return connections_.erase(id) > 0;
}

bool PluginRegistry::is_connected(PluginConnection id) const {
    return connections_.count(id) > 0;
}

void PluginRegistry::emit(std::string_view plugin, std::string_view signal, Array args) {
    queue_->push(plugin, signal, std::move(args));
}

size_t PluginRegistry::pending() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->events.size();
}

size_t PluginRegistry::drain() {
    std::deque<PluginSignalQueue::Event> batch;
    {
        std::lock_guard lock(queue_->mutex);
        // Taking the whole batch at once lets handlers run without the queue lock, so a handler
        // may emit without deadlock and its signal lands in the next batch.
        batch.swap(queue_->events);
    }
    for (const auto& event : batch) {
        // Handlers may connect or disconnect while we deliver: take the ids first and
        // skip any that went away before their turn.
        std::vector<PluginConnection> ids;
        // The map is ordered by id, so handlers of one signal run in the order they connected. One
        // connected during the first event misses that event but can receive the second.
        for (const auto& [id, c] : connections_) {
            if (c.plugin == event.plugin && c.signal == event.signal) ids.push_back(id);
        }
        for (PluginConnection id : ids) {
            auto it = connections_.find(id);
            if (it == connections_.end()) continue;
            // A second owner of the function: a handler that disconnects itself erases its map
            // entry while it is still running.
            std::shared_ptr<PluginSignalHandler> handler = it->second.handler;
            (*handler)(event.args);
        }
    }
    return batch.size();
}

}  // namespace veltmar::platform
