#pragma once

// A host with no feature steps over a real save store in a folder of its own, whose file
// steps a test can make fail.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/fault_file_system.h"
#include "registry/feature_module.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "shell_test_support.h"

namespace veltmar::shell::testing {

class HostOverStore : public ::testing::Test {
  protected:
    TempDir dir;
    platform::FaultFileSystem fs;
    // Persistence on its own: no feature steps.
    static const registry::FeatureRegistry& no_features() {
        static const registry::FeatureRegistry none;
        return none;
    }
    Host host{no_features()};

    void attach_store() {
        host.save_path = dir.file("autosave.dat");
        host.persistence.protected_save = std::make_unique<AuthenticatedSave>(fs);
    }

    // Frames until the save worker's answers are given.
    void settle_background_saves() {
        for (int frame = 0; frame < 100000 && background_saves_pending(host); ++frame) {
            poll_background_saves(host);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    Dict read_back() {
        AuthenticatedSave reader(fs);
        return reader.read_save(host.save_path);
    }
};

}  // namespace veltmar::shell::testing
