#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/job_queue.h"
#include "platform/worker_thread.h"

using namespace veltmar;
using namespace veltmar::platform;

TEST(WorkerThread, RunsOneJobAndHandsBackItsResult) {
    WorkerThread<> worker;
    EXPECT_FALSE(worker.is_started());
    EXPECT_FALSE(worker.is_finished());

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    ASSERT_TRUE(worker.start([gate] {
        gate.wait();
        return Value(Dict{{"ok", true}, {"bytes", 4096}});
    }));
    EXPECT_TRUE(worker.is_started());
    EXPECT_FALSE(worker.is_finished());                  // held at the gate
    EXPECT_FALSE(worker.start([] { return Value(); }));  // one job at a time

    release.set_value();
    while (!worker.is_finished()) std::this_thread::yield();
    Value result = worker.join();
    EXPECT_EQ(result.as_dict().get_int("bytes"), 4096);
    EXPECT_FALSE(worker.failed());
    EXPECT_FALSE(worker.is_started());

    // Joined, it takes the next job.
    ASSERT_TRUE(worker.start([] { return Value("second"); }));
    EXPECT_EQ(worker.join(), Value("second"));
    EXPECT_EQ(worker.join(), Value());  // nothing left to join
}

TEST(WorkerThread, AThrowingJobEndsWithTheDefaultResult) {
    WorkerThread<std::string> worker;
    ASSERT_TRUE(worker.start([]() -> std::string { throw std::runtime_error("disk gone"); }));
    EXPECT_EQ(worker.join(), "");
    EXPECT_TRUE(worker.failed());
    EXPECT_FALSE(worker.start(nullptr));
}

// Jobs spread over the threads; `finish` returns only once every one has run, the running
// ones included, and the queue takes more after it.
TEST(JobQueue, FinishWaitsForEveryJobAdded) {
    JobQueue queue(3);
    std::atomic<int> done{0};
    for (int i = 0; i < 40; ++i)
        queue.add([&done] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++done;
        });
    queue.finish();
    EXPECT_EQ(done.load(), 40);
    queue.add([&done] { ++done; });
    queue.finish();
    EXPECT_EQ(done.load(), 41);
}
