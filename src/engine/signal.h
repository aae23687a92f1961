#pragma once

// Typed signals. Handlers may disconnect themselves or others, connect new ones, or destroy
// the signal's owner while an emission runs: the emission holds the shared state alive and
// stops as soon as the signal is gone. The state is made at the first connection or block:
// most of a node's signals never get a handler, and emitting them touches nothing else.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltmar {

using ConnectionId = uint64_t;

// Liveness of an object that handlers may be bound to. Shared with weak references.
struct LifeToken {
    void* object = nullptr;  // null once the object is gone
    bool alive() const { return object != nullptr; }
};

struct ConnectOptions {
    bool once = false;  // disconnect before the first call
    std::string tag;    // lets a group of handlers be dropped together
    // When set, the handler is skipped and dropped once the owner is gone.
    std::shared_ptr<LifeToken> owner;
};

namespace detail {
inline ConnectionId next_connection_id() {
    static ConnectionId next = 1;
    return next++;
}
}  // namespace detail

template <class... Args>
class Signal {
  public:
    using Handler = std::function<void(Args...)>;

    // `blocked` points at a flag (usually the owning node's) that mutes emission.
    explicit Signal(const bool* blocked = nullptr) : blocked_(blocked) {}
    // A copied signal has no handlers; a block flag inside the same object stays tied to
    // the copy's own flag (same offset), so duplicated nodes keep working.
    Signal(const Signal& other) {
        if (other.blocked_) {
            auto delta = reinterpret_cast<const char*>(other.blocked_) -
                         reinterpret_cast<const char*>(&other);
            blocked_ = reinterpret_cast<const bool*>(reinterpret_cast<const char*>(this) + delta);
        }
    }
    Signal& operator=(const Signal&) {
        disconnect_all();
        return *this;
    }
    ~Signal() {
        if (state_) state_->destroyed = true;
    }

    ConnectionId connect(Handler handler, ConnectOptions options = {}) {
        if (!handler) return 0;
        auto slot = std::make_shared<Slot>();
        slot->id = detail::next_connection_id();
        slot->handler = std::move(handler);
        slot->once = options.once;
        slot->tag = std::move(options.tag);
        slot->owner = std::move(options.owner);
        made_state().slots.push_back(slot);
        return slot->id;
    }
    ConnectionId connect_once(Handler handler, std::string tag = {}) {
        return connect(std::move(handler), ConnectOptions{true, std::move(tag), nullptr});
    }
    ConnectionId connect_tagged(std::string tag, Handler handler) {
        return connect(std::move(handler), ConnectOptions{false, std::move(tag), nullptr});
    }
    // Bound to an owner's life: skipped and dropped after the owner is freed.
    ConnectionId connect_bound(std::shared_ptr<LifeToken> owner, Handler handler,
                               bool once = false) {
        return connect(std::move(handler), ConnectOptions{once, {}, std::move(owner)});
    }

    bool disconnect(ConnectionId id) {
        if (!state_) return false;
        auto& slots = state_->slots;
        for (auto it = slots.begin(); it != slots.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->dead = true;
                slots.erase(it);
                return true;
            }
        }
        return false;
    }
    void disconnect_all() {
        if (!state_) return;
        for (auto& s : state_->slots) s->dead = true;
        state_->slots.clear();
    }
    // Drops every handler except those carrying `tag`.
    size_t disconnect_all_except(const std::string& tag) {
        return remove_if([&](const Slot& s) { return s.tag != tag; });
    }

    // Drops every handler whose tag is not among `keep`.
    size_t disconnect_all_except(std::initializer_list<std::string> keep) {
        return remove_if([&](const Slot& s) {
            return std::find(keep.begin(), keep.end(), s.tag) == keep.end();
        });
    }

    bool is_connected(ConnectionId id) const {
        if (!state_) return false;
        for (auto& s : state_->slots)
            if (s->id == id && !s->dead) return true;
        return false;
    }
    size_t connection_count() const {
        size_t n = 0;
        if (!state_) return n;
        for (auto& s : state_->slots)
            if (!s->dead && (!s->owner || s->owner->alive())) ++n;
        return n;
    }
    bool empty() const { return connection_count() == 0; }

    void set_blocked(bool blocked) {
        if (blocked || state_) made_state().self_blocked = blocked;
    }
    bool is_blocked() const { return (state_ && state_->self_blocked) || (blocked_ && *blocked_); }

    void emit(Args... args) {
        if (!state_ || state_->slots.empty() || is_blocked()) return;
        // Hold the state and the slots: handlers may change the list or destroy us. A lone
        // handler (the common case) needs no copy of the list.
        std::shared_ptr<State> state = state_;
        if (state->slots.size() == 1) {
            std::shared_ptr<Slot> slot = state->slots.front();
            call(*state, slot, args...);
            return;
        }
        std::vector<std::shared_ptr<Slot>> snapshot = state->slots;
        for (auto& slot : snapshot)
            if (!call(*state, slot, args...)) return;
    }
    void operator()(Args... args) { emit(args...); }

  private:
    struct Slot {
        ConnectionId id = 0;
        Handler handler;
        bool once = false;
        bool dead = false;
        std::string tag;
        std::shared_ptr<LifeToken> owner;
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> slots;
        bool destroyed = false;
        bool self_blocked = false;
    };

    State& made_state() {
        if (!state_) state_ = std::make_shared<State>();
        return *state_;
    }
    // One handler of an emission, the slot held by the caller (it may be dropped while it
    // runs); false once the emission is to stop.
    static bool call(State& state, const std::shared_ptr<Slot>& slot, Args&... args) {
        if (state.destroyed) return false;
        if (slot->dead) return true;
        if (slot->owner && !slot->owner->alive()) {
            slot->dead = true;
            erase_slot(state, slot.get());
            return true;
        }
        if (state.self_blocked) return false;
        if (slot->once) {
            slot->dead = true;
            erase_slot(state, slot.get());
        }
        slot->handler(args...);
        return true;
    }
    static void erase_slot(State& state, Slot* slot) {
        auto& slots = state.slots;
        slots.erase(std::remove_if(slots.begin(), slots.end(),
                                   [&](const std::shared_ptr<Slot>& s) { return s.get() == slot; }),
                    slots.end());
    }
    template <class Pred>
    size_t remove_if(Pred pred) {
        if (!state_) return 0;
        auto& slots = state_->slots;
        size_t before = slots.size();
        for (auto& s : slots)
            if (pred(*s)) s->dead = true;
        slots.erase(std::remove_if(slots.begin(), slots.end(),
                                   [](const std::shared_ptr<Slot>& s) { return s->dead; }),
                    slots.end());
        return before - slots.size();
    }

    std::shared_ptr<State> state_;
    const bool* blocked_ = nullptr;
};

}  // namespace veltmar
