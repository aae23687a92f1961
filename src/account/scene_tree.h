#pragma once

// The part of the scene tree the gate and the ad service touch: the tree's pause flag and
// the current scene with its per-frame update flag. Scenes are known by id (0: none).

#include <cstdint>
#include <map>

namespace veltmar::account {

struct SceneTree {
    bool paused = false;
    int64_t current = 0;
    bool current_is_main = false;
    std::map<int64_t, bool> processing;  // live scenes and whether they update each frame

    bool exists(int64_t id) const { return id != 0 && processing.count(id) > 0; }
    bool process_of(int64_t id) const {
        auto it = processing.find(id);
        return it != processing.end() && it->second;
    }
    void set_process(int64_t id, bool on) {
        if (exists(id)) processing[id] = on;
    }
};

}  // namespace veltmar::account
