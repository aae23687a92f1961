#pragma once

// Plays the click of every button press anywhere in the tree and a few named event sounds
// through a pool of six voices at one volume. A global service node reached by name that
// keeps running while the tree is paused.

#include <map>
#include <memory>
#include <string>

#include "engine/audio/audio_device.h"
#include "engine/audio/sound_pool.h"
#include "engine/node.h"
#include "ui/ui_sound_rules.h"

namespace veltmar::ui {

inline constexpr const char* UI_SOUND_MANAGER_NAME = "UISoundManager";

class UISoundManager : public Node {
  public:
    explicit UISoundManager(AudioDevice* device = nullptr);
    const char* class_name() const override { return "UISoundManager"; }
    static UISoundManager* of(SceneTree* tree);
    static UISoundManager* install(SceneTree& tree, AudioDevice* device = nullptr);

    // Emitted with "button" or the event name just before the sound starts.
    Signal<const std::string&> sound_played;

    void play_event(const std::string& kind, double start_seconds = 0.0);
    void play_button_sound();
    void set_volume_percent(double percent);
    double get_volume_percent() const { return volume_percent_; }
    static double volume_percent_to_db(double percent) { return ui::volume_percent_to_db(percent); }
    static double result_title_lead(const std::string& kind, int title_index, double step,
                                    double squash, double duration_scale = 1.0) {
        return ui::result_title_lead(kind, title_index, step, squash, duration_scale);
    }

    // The voice that played the last sound, or -1.
    int last_voice() const { return last_voice_; }
    SoundPool* pool() const { return pool_.get(); }
    // Connects a button's press to the click (once per button).
    void watch(Node* node);

  protected:
    void on_enter_tree() override;
    void on_exit_tree() override;

  private:
    void load_sounds();
    void play(const SoundRef& sound, double start);

    AudioDevice* device_;
    std::unique_ptr<SoundPool> pool_;
    SoundRef button_sound_;
    std::map<std::string, SoundRef> event_sounds_;
    double volume_percent_ = 100.0;
    int last_voice_ = -1;
    bool loaded_ = false;
    ConnectionId node_added_ = 0;
};

}  // namespace veltmar::ui
