/*
 * Plays the loot search sound as a loop on one voice and reveal sounds on the other voices of a
 * pool built on first use. A reveal silences the loop, and the per-frame step brings it back once
 * no reveal is playing and the search is still requested. Sounds are started on the device by
 * channel number, while volumes and playing checks go through the pool by voice index, so the two
 * differ by FIRST_CHANNEL.
 */
#include "xuhai_gear/xuhai_search_audio.h"

#include <algorithm>

#include "engine/render/asset_path.h"
#include "engine/scene_tree.h"
#include "ui/ui_sound_manager.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"

namespace veltmar::xuhai_gear {

namespace {
// Voice 0 carries the loop; the others the reveals.
constexpr int LOOP_VOICE = 0;
}  // namespace

XuhaiSearchAudio::XuhaiSearchAudio(AudioDevice* device) : device_(device) {
    set_name(SEARCH_AUDIO_NAME);
    set_process(true);
}

SoundPool* XuhaiSearchAudio::pool() {
    if (!pool_) {
        AudioDevice& device = device_ ? *device_ : audio_device();
        pool_ = std::make_unique<SoundPool>(device, VOICES, FIRST_CHANNEL);
    }
    // With a single voice there is no room for reveals beside the loop, so the pool counts as
    // unusable and callers get null.
    return pool_->voice_count() > 1 ? pool_.get() : nullptr;
}

SoundRef XuhaiSearchAudio::clip(const std::string& kind) {
    auto it = clips_.find(kind);
    if (it != clips_.end()) return it->second;
    SoundRef s;
    std::string file = clip_file(kind);
    if (!file.empty()) {
        ResolvedPath resolved = resolve_asset_path(file);
        AudioDevice& device = device_ ? *device_ : audio_device();
        if (resolved.ok) s = device.load_sound(resolved.path);
    }
    // A failed load is stored too, so a missing file is looked up once per kind.
    clips_.emplace(kind, s);
    return s;
}

double XuhaiSearchAudio::clip_volume_db(const std::string& kind) const {
    auto* manager = ui::UISoundManager::of(const_cast<XuhaiSearchAudio*>(this)->get_tree());
    return xuhai_gear::clip_volume_db(kind, manager ? manager->get_volume_percent() : 100.0);
}

double XuhaiSearchAudio::play_clip(const std::string& kind) {
    if (clip_file(kind).empty()) return 0.0;
    SoundRef s = clip(kind);
    SoundPool* p = pool();
    double length = s ? s->length_seconds() : 0.0;
    AudioDevice& device = device_ ? *device_ : audio_device();
    if (kind == "search") {
        // The request is kept even when the loop cannot start now, so on_process can start it
        // later. A loop already playing is not restarted.
        search_requested_ = true;
        if (p && s && reveals_.empty() && !p->is_voice_playing(LOOP_VOICE)) {
            device.play_sound(FIRST_CHANNEL + LOOP_VOICE, s);
            p->set_voice_volume_db(LOOP_VOICE, static_cast<float>(clip_volume_db(kind)));
        }
        return length;
    }
    if (!p || !s) return length;
    // A reveal holds the loop until it ends.
    device.stop_channel(FIRST_CHANNEL + LOOP_VOICE);
    // The first free voice takes the reveal; with none free the sound is dropped, though its
    // length is still returned.
    for (int v = 1; v < p->voice_count(); ++v) {
        if (p->is_voice_playing(v)) continue;
        if (device.play_sound(FIRST_CHANNEL + v, s)) {
            p->set_voice_volume_db(v, static_cast<float>(clip_volume_db(kind)));
            reveals_.push_back({v, kind});
        }
        break;
    }
    return length;
}

void XuhaiSearchAudio::stop_search() {
    // Cleared so that the next on_process does not start the loop again.
    search_requested_ = false;
    if (pool_) (device_ ? *device_ : audio_device()).stop_channel(FIRST_CHANNEL + LOOP_VOICE);
}

void XuhaiSearchAudio::stop_all() {
    search_requested_ = false;
    reveals_.clear();
    if (pool_) pool_->stop_all();
}

void XuhaiSearchAudio::on_process(double /*delta*/) {
    // Tests pool_ first so that an idle frame does not create the pool.
    SoundPool* p = pool_ ? pool() : nullptr;
    if (!p) return;
    // Reveals that ended leave; the loop comes back once none is left.
    reveals_.erase(std::remove_if(reveals_.begin(), reveals_.end(),
                                  [p](const auto& r) { return !p->is_voice_playing(r.first); }),
                   reveals_.end());
    // Set every frame so that a changed volume setting reaches sounds already playing.
    for (const auto& [voice, kind] : reveals_)
        p->set_voice_volume_db(voice, static_cast<float>(clip_volume_db(kind)));
    if (search_requested_ && reveals_.empty()) {
        if (!p->is_voice_playing(LOOP_VOICE)) {
            if (SoundRef s = clip("search"))
                (device_ ? *device_ : audio_device()).play_sound(FIRST_CHANNEL + LOOP_VOICE, s);
        }
        p->set_voice_volume_db(LOOP_VOICE, static_cast<float>(clip_volume_db("search")));
    }
}

void XuhaiSearchAudio::on_exit_tree() {
    stop_all();
}

}  // namespace veltmar::xuhai_gear
