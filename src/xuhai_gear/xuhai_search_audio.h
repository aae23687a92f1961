#pragma once

// The storage screen's search sound, a child "LootSearchAudio" of the expedition dialog: the
// search clip repeats under the whole queue, a reveal clip by quality plays over it (the loop
// waits until no reveal is left), each at its kind's share of the effects volume. It plays
// on three channels of its own above the click pool's.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/sound_pool.h"
#include "engine/node.h"

namespace veltmar::xuhai_gear {

inline constexpr const char* SEARCH_AUDIO_NAME = "LootSearchAudio";

class XuhaiSearchAudio : public Node {
  public:
    // Channels 6..8: the UI sound manager's six voices sit below.
    static constexpr int FIRST_CHANNEL = 6;
    static constexpr int VOICES = 3;

    explicit XuhaiSearchAudio(AudioDevice* device = nullptr);
    const char* class_name() const override { return "XuhaiSearchAudio"; }

    // Starts a clip ("search" loops); its length in seconds, 0 for an unknown kind.
    double play_clip(const std::string& kind);
    void stop_search();
    void stop_all();
    bool search_requested() const { return search_requested_; }
    // 20 log10(percent / 100 x share) of the effects volume; -80 at 0 %.
    double clip_volume_db(const std::string& kind) const;

  protected:
    void on_process(double delta) override;
    void on_exit_tree() override;

  private:
    SoundRef clip(const std::string& kind);
    SoundPool* pool();

    AudioDevice* device_;
    std::unique_ptr<SoundPool> pool_;
    std::map<std::string, SoundRef> clips_;
    std::vector<std::pair<int, std::string>> reveals_;  // voice, kind
    bool search_requested_ = false;
};

}  // namespace veltmar::xuhai_gear
