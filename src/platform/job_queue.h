#pragma once

// Jobs taken in order by a few worker threads, started with the first job. `finish` waits
// until every job added has run; the destructor lets the running ones end and drops the
// rest, so a queue may not outlive what its jobs use unless its owner finishes it first.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace veltmar::platform {

class JobQueue {
  public:
    using Job = std::function<void()>;
    explicit JobQueue(int threads) : threads_wanted_(threads < 1 ? 1 : threads) {}
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;
    ~JobQueue() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void add(Job job) {
        {
            std::lock_guard lock(mutex_);
            if (threads_.empty())
                for (int i = 0; i < threads_wanted_; ++i) threads_.emplace_back([this] { work(); });
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    void finish() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    }

  private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            ++busy_;
            lock.unlock();
            if (job) job();
            lock.lock();
            --busy_;
            if (jobs_.empty() && busy_ == 0) idle_.notify_all();
        }
    }

    const int threads_wanted_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    int busy_ = 0;
    bool stopping_ = false;
};

}  // namespace veltmar::platform
