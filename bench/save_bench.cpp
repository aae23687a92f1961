// Save file encode/decode throughput and the cost of one autosave fingerprint scan. The
// crypto anchors beside them run the save's own cipher and tag over the same bytes: the
// goal is half their speed (scripts/bench prints `openssl speed` as well). A large save is
// sealed, and its tag checked, on a worker beside the writer and the reader: those two
// report real time (the figure, and bytes per second from it) and the CPU time of every
// thread together.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/record_io.h"
#include "platform/crypto.h"
#include "platform/file_system.h"
#include "shell/authenticated_save.h"
#include "shell/gameplay_fingerprint.h"
#include "shell/history_save_snapshot.h"

namespace {

using namespace veltmar;

Dict make_person(int64_t no, int history) {
    Dict p;
    p.set("registry_no", no);
    p.set("name", "弟子" + std::to_string(no));
    for (int k = 0; k < 56; ++k)
        p.set("attr_" + std::to_string(k), (k % 3 == 0) ? Value(k * 1.25) : Value(no * k));
    Array exp;
    for (int i = 0; i < history; ++i)
        exp.push_back(
            Value(Dict{{"year", i / 12}, {"month", i % 12 + 1}, {"text", "突破至筑基期"}}));
    p.set("experiences", Value(exp));
    return p;
}

Dict payload_of(int persons, int history_each) {
    Array members;
    for (int i = 0; i < persons; ++i) members.push_back(Value(make_person(i + 2, history_each)));
    return Dict{{"version", 2},
                {"saved_at_unix", 1700000000},
                {"state", Value(Dict{{"funds", 1000}, {"year", 30}, {"day", 3}})},
                {"leader", Value(make_person(1, history_each))},
                {"members", Value(members)},
                {"month_timer", 2.5},
                {"rng_state", 12345}};
}

// Grows the payload until its serialisation reaches `bytes`.
Dict payload_of_size(size_t bytes) {
    int persons = 16;
    while (true) {
        Dict p = payload_of(persons, 8);
        if (encode_cbor(Value(p)).size() >= bytes) return p;
        persons = persons * 3 / 2 + 1;
    }
}

struct Store {
    std::filesystem::path dir;
    shell::AuthenticatedSave save{platform::real_file_system()};
    Store() {
        dir = std::filesystem::temp_directory_path() /
              ("veltmar-save-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        save.prepare((dir / "autosave.dat").string());
    }
    ~Store() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_SaveEncode(benchmark::State& state) {
    Store store;
    Dict payload = payload_of_size(static_cast<size_t>(state.range(0)) << 20);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string file = store.save.encode(payload);
        bytes = file.size();
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SaveEncode)
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// AES-256-CBC encryption and HMAC-SHA256 in series over as many bytes as the save holds.
void BM_AnchorEncryptAndTag(benchmark::State& state) {
    const std::string key(32, 'k'), iv(16, 'i');
    std::string bytes(static_cast<size_t>(state.range(0)) << 20, 'x');
    for (auto _ : state) {
        platform::aes256_cbc_encrypt_in_place(key, iv, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(platform::hmac_sha256(key, bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_AnchorEncryptAndTag)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// The reading side: the tag checked, then AES-256-CBC decryption.
void BM_AnchorTagAndDecrypt(benchmark::State& state) {
    const std::string key(32, 'k'), iv(16, 'i');
    const std::string bytes(static_cast<size_t>(state.range(0)) << 20, 'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::hmac_sha256(key, bytes));
        benchmark::DoNotOptimize(platform::aes256_cbc_decrypt(key, iv, bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_AnchorTagAndDecrypt)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_SaveDecode(benchmark::State& state) {
    Store store;
    std::string file =
        store.save.encode(payload_of_size(static_cast<size_t>(state.range(0)) << 20));
    for (auto _ : state) {
        Dict back = store.save.decode(file);
        if (back.empty()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_SaveDecode)
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// 2,000 persons with 10 history entries each: 20,000 entries. Counts the 2,000 µs slices
// one scan takes, as the monitor steps it once a frame.
void BM_FingerprintScanSlices(benchmark::State& state) {
    Dict payload = payload_of(1999, 10);
    double slices = 0;
    for (auto _ : state) {
        shell::GameplayFingerprint f;
        f.prepare(payload);
        int n = 1;
        while (!f.step(shell::FINGERPRINT_STEP_BUDGET_USEC)) ++n;
        slices += n;
        benchmark::DoNotOptimize(f.value());
    }
    state.counters["slices_per_scan"] = slices / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FingerprintScanSlices)->Unit(benchmark::kMillisecond);

// The worker's snapshot with a warm history cache: only non-history parts are copied.
void BM_HistorySnapshotCapture(benchmark::State& state) {
    Dict payload = payload_of(1999, 10);
    shell::HistorySaveSnapshot cache;
    cache.warm(payload, 1000000000);
    for (auto _ : state) benchmark::DoNotOptimize(cache.capture(payload));
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_HistorySnapshotCapture)->Unit(benchmark::kMillisecond);

// The same after every person changed one field (a claim that pays each of them).
void BM_HistorySnapshotCaptureAllChanged(benchmark::State& state) {
    Dict payload = payload_of(1999, 10);
    shell::HistorySaveSnapshot cache;
    cache.warm(payload, 1000000000);
    cache.capture(payload);
    int64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (const Value& v : payload.get_array("members")) v.as_dict().set("attr_1", round);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.capture(payload));
    }
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_HistorySnapshotCaptureAllChanged)->Unit(benchmark::kMillisecond);

}  // namespace
