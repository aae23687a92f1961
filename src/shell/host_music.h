#pragma once

// The background music as a node of the host: the director over the engine's audio
// device. It processes while the tree is paused, and stops its frame work while the music
// stream is paused (the application is in the background).

#include <functional>
#include <map>
#include <string>

#include "engine/audio/audio_device.h"
#include "engine/node.h"
#include "shell/music_director.h"

namespace veltmar::shell {

// Tracks are named relative to the packaged folder ("音频/bgm1.mp3").
class DeviceMusicOutput final : public MusicOutput {
  public:
    explicit DeviceMusicOutput(AudioDevice& device) : device_(device) {}

    bool load(const std::string& path) override;
    void play(const std::string& path, double from_seconds) override;
    void stop() override { device_.stop_music(0.0); }
    void set_volume_db(double db) override { device_.set_music_volume_db(static_cast<float>(db)); }
    bool is_playing() const override { return device_.is_music_playing(); }
    double position_seconds() const override { return device_.music_position(); }
    double length_seconds() const override;

  private:
    AudioDevice& device_;
    std::map<std::string, MusicRef> tracks_;
};

class BackgroundMusicNode : public Node {
  public:
    BackgroundMusicNode(AudioDevice& device, double music_volume_percent);
    ~BackgroundMusicNode() override;
    const char* class_name() const override { return "BackgroundMusic"; }

    BackgroundMusic& director() { return director_; }
    // The host's test: its team battle dialog is visible and no settlement dialog is open.
    std::function<bool()> battle_active;

  protected:
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_process(double delta) override;

  private:
    AudioDevice& device_;
    DeviceMusicOutput output_;
    BackgroundMusic director_;
    ConnectionId finished_connection_ = 0;
    bool entered_once_ = false;
};

}  // namespace veltmar::shell
