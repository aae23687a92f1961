/*
 * Connects button presses in the tree to a click sound and plays named event sounds through one
 * shared pool. Entering the tree loads the samples, listens for new nodes and walks those already
 * present; both routes end in watch, which marks a button so that it is connected once. Playback
 * requests load on demand too, so they do not depend on the service having entered the tree. A
 * volume set before the pool exists is kept and applied when loading creates it.
 */
#include "ui/ui_sound_manager.h"

#include "engine/render/asset_path.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "ui/button_feedback.h"
#include "ui/node_util.h"

namespace veltmar::ui {

namespace {
SoundRef load_packaged_sound(AudioDevice& device, std::string_view path) {
    ResolvedPath resolved = resolve_asset_path(path);
    if (!resolved.ok) return nullptr;
    return device.load_sound(resolved.path);
}
}  // namespace

UISoundManager::UISoundManager(AudioDevice* device) : device_(device) {
    set_name(UI_SOUND_MANAGER_NAME);
    set_process_mode(ProcessMode::Always);
}

UISoundManager* UISoundManager::of(SceneTree* tree) {
    return tree ? tree->service_as<UISoundManager>(UI_SOUND_MANAGER_NAME) : nullptr;
}

UISoundManager* UISoundManager::install(SceneTree& tree, AudioDevice* device) {
    if (auto* s = of(&tree)) return s;
    return static_cast<UISoundManager*>(tree.add_service(std::make_unique<UISoundManager>(device)));
}

void UISoundManager::load_sounds() {
    // The flag is set before the work, so loading is tried once: a sample that fails then stays
    // silent for the life of this object.
    if (loaded_) return;
    loaded_ = true;
    AudioDevice& device = device_ ? *device_ : audio_device();
    button_sound_ = load_packaged_sound(device, BUTTON_SOUND_PATH);
    for (const auto& [event, file] : EVENT_SOUNDS) {
        auto path = event_sound_path(event);
        if (SoundRef s = path ? load_packaged_sound(device, *path) : nullptr)
            event_sounds_.emplace(std::string(event), s);  // one-shot samples never loop
    }
    pool_ = std::make_unique<SoundPool>(device, PLAYER_POOL_SIZE);
    pool_->set_volume_db(static_cast<float>(ui::volume_percent_to_db(volume_percent_)));
}

void UISoundManager::on_enter_tree() {
    load_sounds();
    SceneTree* tree = get_tree();
    // Zero means not connected; leaving the tree restores it, so entering again connects afresh.
    if (!node_added_)
        node_added_ = tree->node_added.connect_bound(life_token(), [this](Node* n) { watch(n); });
    walk_tree(tree->root(), [this](Node* n) { watch(n); });
}

void UISoundManager::on_exit_tree() {
    if (SceneTree* tree = get_tree()) tree->node_added.disconnect(node_added_);
    node_added_ = 0;
}

void UISoundManager::watch(Node* node) {
    auto* button = dynamic_cast<BaseButton*>(node);
    if (!button || meta_flag(button, WATCHED_BUTTON_META)) return;
    set_meta_flag(button, WATCHED_BUTTON_META);
    WeakRef<BaseButton> weak = button->weak_ref<BaseButton>();
    button->pressed.connect(
        [this, weak] {
            // Name and meta are read at press time, so a button flagged after it was watched still
            // drops the click.
            BaseButton* b = weak.get();
            // These play a sound of their own.
            if (!b || b->get_name() == "XunyuanButton" || meta_flag(b, "xunyuan_click_sound"))
                return;
            play_button_sound();
        },
        ConnectOptions{false, BUTTON_FEEDBACK_TAG, life_token()});
}

void UISoundManager::play(const SoundRef& sound, double start) {
    // Cleared first, so a request that plays nothing reports -1 and not the voice of an earlier
    // sound.
    last_voice_ = -1;
    if (!sound || !pool_ || pool_->voice_count() == 0) return;
    last_voice_ = pool_->play(sound, std::max(0.0, start));
}

void UISoundManager::play_event(const std::string& kind, double start_seconds) {
    load_sounds();
    auto it = event_sounds_.find(kind);
    // An unknown event, or one whose sample did not load, returns before the signal;
    // play_button_sound emits even without a sample.
    if (it == event_sounds_.end()) return;
    sound_played.emit(kind);
    play(it->second, start_seconds);
}

void UISoundManager::play_button_sound() {
    load_sounds();
    sound_played.emit("button");
    play(button_sound_, 0.0);
}

void UISoundManager::set_volume_percent(double percent) {
    volume_percent_ = clamp_volume_percent(percent);
    if (pool_) pool_->set_volume_db(static_cast<float>(ui::volume_percent_to_db(volume_percent_)));
}

}  // namespace veltmar::ui
