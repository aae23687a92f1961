/*
 * Maps voice numbers, which are indices into channels_, to channels of a borrowed device and asks
 * that device which ones are idle, so the pool keeps no playing state beyond the steal index.
 */
#include "engine/audio/sound_pool.h"

#include <algorithm>
#include <cmath>

namespace veltmar {

SoundPool::SoundPool(AudioDevice& device, int voices, int first_channel) : device_(device) {
    // The range is cut at both ends: with 16 device channels, first_channel 14 and 6 voices, just
    // channels 14 and 15 are taken. A first channel past the end leaves the pool empty.
    int first = std::max(0, first_channel);
    int last = std::min(device.channel_count(), first + std::max(0, voices));
    for (int c = first; c < last; ++c) {
        channels_.push_back(c);
        device_.set_channel_volume_db(c, volume_db_);
    }
}

int SoundPool::play(const SoundRef& sound, double from_seconds) {
    if (!sound || channels_.empty()) return -1;
    double from = std::isfinite(from_seconds) ? std::max(0.0, from_seconds) : 0.0;
    int voice = -1;
    for (int v = 0; v < voice_count(); ++v) {
        if (!device_.is_channel_playing(channels_[v])) {
            voice = v;
            break;
        }
    }
    if (voice < 0) {
        voice = next_steal_;
        // With 6 voices the index runs from 0 to 5 and back to 0; finding an idle voice does not
        // move it.
        next_steal_ = (next_steal_ + 1) % voice_count();
        device_.stop_channel(channels_[voice]);
    }
    return device_.play_sound(channels_[voice], sound, from) ? voice : -1;
}

void SoundPool::stop_all() {
    for (int c : channels_) device_.stop_channel(c);
}

bool SoundPool::is_voice_playing(int voice) const {
    return voice >= 0 && voice < voice_count() && device_.is_channel_playing(channels_[voice]);
}

void SoundPool::set_volume_db(float db) {
    volume_db_ = db;
    for (int c : channels_) device_.set_channel_volume_db(c, db);
}

void SoundPool::set_voice_volume_db(int voice, float db) {
    if (voice >= 0 && voice < voice_count()) device_.set_channel_volume_db(channels_[voice], db);
}

}  // namespace veltmar
