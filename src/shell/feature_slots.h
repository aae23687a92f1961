#pragma once

// Where features keep their host-side fields and offer their services, keyed by type so
// the host names none of them. A feature's fields are its own struct, made on first use
// and living as long as the host; a service is an interface declared below everyone who
// asks for it (the registry floor, or the lowest asker's folder) and implemented by
// something the provider owns.

#include <memory>
#include <unordered_map>
#include <vector>

namespace veltmar::shell {

class FeatureSlots {
  public:
    FeatureSlots() = default;
    // Fields go in the reverse order they were made, so a later feature's fields (a game
    // side's) never outlive what they were made from (its rules side's).
    ~FeatureSlots() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) fields_.erase(*it);
    }
    FeatureSlots(const FeatureSlots&) = delete;
    FeatureSlots& operator=(const FeatureSlots&) = delete;

    // The feature's fields, default-made the first time they are asked for.
    template <class T>
    T& fields() {
        std::shared_ptr<void>& slot = fields_[key<T>()];
        if (!slot) {
            slot = std::make_shared<T>();
            made_.push_back(key<T>());
        }
        return *static_cast<T*>(slot.get());
    }
    // The fields if some step made them already, else null.
    template <class T>
    T* find_fields() const {
        auto it = fields_.find(key<T>());
        return it == fields_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Offers `service` under its interface; the provider keeps it alive as long as the host.
    template <class I>
    void provide(I& service) {
        services_[key<I>()] = &service;
    }
    template <class I>
    void withdraw() {
        services_.erase(key<I>());
    }
    // The provider of an interface, or null when no registered feature offers it.
    template <class I>
    I* service() const {
        auto it = services_.find(key<I>());
        return it == services_.end() ? nullptr : static_cast<I*>(it->second);
    }

  private:
    template <class T>
    static const void* key() {
        static const char id = 0;
        return &id;
    }

    std::unordered_map<const void*, std::shared_ptr<void>> fields_;
    std::vector<const void*> made_;
    std::unordered_map<const void*, void*> services_;
};

}  // namespace veltmar::shell
