/*
 * Plays background music by letting a director decide and an output adapter carry it out on the
 * audio device. The node feeds the director each frame's time, the pause state and the battle
 * test, and passes on the device's signal that a track finished.
 */
#include "shell/host_music.h"

#include "platform/folders.h"

namespace veltmar::shell {

bool DeviceMusicOutput::load(const std::string& path) {
    if (tracks_.count(path)) return true;
    platform::PathResult resolved = platform::resolve_packaged_path(path);
    if (!resolved.ok) return false;
    MusicRef track = device_.load_music(resolved.path);
    if (!track) return false;
    // Only a successful load is recorded, so a failed path is tried again on the next call, and
    // play does nothing for it.
    tracks_[path] = track;
    return true;
}

void DeviceMusicOutput::play(const std::string& path, double from_seconds) {
    auto it = tracks_.find(path);
    if (it != tracks_.end()) device_.play_music(it->second, from_seconds, 0.0, 1);
}

double DeviceMusicOutput::length_seconds() const {
    const MusicRef& current = device_.current_music();
    return current ? device_.music_length(current) : 0.0;
}

BackgroundMusicNode::BackgroundMusicNode(AudioDevice& device, double music_volume_percent)
    : Node("BackgroundMusic"), device_(device), output_(device), director_(output_) {
    set_process_mode(ProcessMode::Always);
    set_process(true);
    director_.set_volume_percent(music_volume_percent);
}

BackgroundMusicNode::~BackgroundMusicNode() {
    // The callback captures this node, so it must not stay connected once the node is gone.
    if (finished_connection_) device_.music_finished.disconnect(finished_connection_);
}

void BackgroundMusicNode::on_enter_tree() {
    if (!finished_connection_)
        finished_connection_ =
            device_.music_finished.connect([this] { director_.on_track_finished(); });
    // Coming back into the tree reconnects the signal but does not enter the director a second
    // time.
    if (!entered_once_) {
        entered_once_ = true;
        director_.enter();
    }
}

void BackgroundMusicNode::on_exit_tree() {
    if (finished_connection_) device_.music_finished.disconnect(finished_connection_);
    // Zero marks no connection: re-entry then connects again, and the destructor does not
    // disconnect twice.
    finished_connection_ = 0;
}

void BackgroundMusicNode::on_process(double delta) {
    // Passed on before process, so the director works with this frame's pause state; an unset
    // battle_active counts as no battle.
    director_.set_stream_paused(device_.is_music_paused());
    director_.process(delta, battle_active && battle_active());
}

}  // namespace veltmar::shell
