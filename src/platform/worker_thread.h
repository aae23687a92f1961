#pragma once

// One job on one worker thread: start it, test without blocking whether it has ended, and
// join to take its result. The result passes to the joining thread only through join(),
// after the thread has ended, so no lock guards it. A job that throws ends with the
// default result and `failed()` set; nothing escapes the thread.

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "core/value.h"

namespace veltmar::platform {

template <class Result = Value>
class WorkerThread {
  public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // Waits for a job still running: its thread may not outlive what it uses.
    ~WorkerThread() {
        if (thread_.joinable()) thread_.join();
    }

    // False when a job was started and not joined yet.
    bool start(std::function<Result()> job) {
        if (thread_.joinable() || !job) return false;
        finished_.store(false, std::memory_order_relaxed);
        failed_ = false;
        result_ = Result{};
        try {
            thread_ = std::thread([this, job = std::move(job)]() mutable {
                try {
                    result_ = job();
                } catch (...) {
                    result_ = Result{};
                    failed_ = true;
                }
                finished_.store(true, std::memory_order_release);
            });
        } catch (...) {
            // No thread could be made.
            return false;
        }
        return true;
    }

    // A job was started and not joined yet.
    bool is_started() const { return thread_.joinable(); }
    // The started job has ended; join() will not block.
    bool is_finished() const {
        return thread_.joinable() && finished_.load(std::memory_order_acquire);
    }
    // Blocks until the job ends and hands back its result; the default result when no
    // job was started.
    Result join() {
        if (!thread_.joinable()) return Result{};
        thread_.join();
        return std::move(result_);
    }
    // Whether the last joined job threw.
    bool failed() const { return !thread_.joinable() && failed_; }

  private:
    std::thread thread_;
    std::atomic<bool> finished_{false};
    bool failed_ = false;
    Result result_{};
};

}  // namespace veltmar::platform
