// Deterministic mutation fuzzing of the save readers. CI runs a short pass; set
// VELTMAR_FUZZ_SECONDS to run longer by hand (VELTMAR_FUZZ_SEED picks another sequence).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "fuzz/save_fuzz_target.h"
#include "platform/file_system.h"
#include "shell_test_support.h"

namespace veltmar::shell {
namespace {

// Starting points for the mutations: a complete encoded save, its bare CBOR payload, a padded
// payload, a settings file and malformed inputs. Valid seeds matter because small edits to them
// get deeper into a reader than random bytes would.
std::vector<std::string> seeds(AuthenticatedSave& store) {
    Dict payload = testing::make_payload(5);
    payload.get_dict("state").set("log",
                                  Value(Array{1.5, "文字", true, nullptr, Value(Vector2{1, 2})}));
    std::vector<std::string> out;
    out.push_back(store.encode(payload));
    out.push_back(encode_cbor(Value(payload)));
    std::string plain = encode_cbor(Value(payload));
    // Block padding in the PKCS#7 manner, each added byte holding the count: 20 bytes get 12 bytes
    // of value 12, and 32 bytes get a full 16.
    plain.append(16 - plain.size() % 16, static_cast<char>(16 - plain.size() % 16));
    out.push_back(plain);
    out.push_back(settings_file_bytes(Dict{{"version", 2}, {"music_volume", 40.0}}));
    out.push_back(std::string(300, '\x81') + '\x01');  // nesting far past the cap
    out.push_back(std::string(300, '\x9f'));           // unterminated indefinite arrays
    out.push_back(std::string("\xbf\x61\x61\xff", 4));
    out.push_back("ORSAVE03" + std::string(64, '\0'));
    return out;
}

// Applies one to four random edits to its own copy, so the pool stays unchanged. The string can
// become empty between rounds, hence the guards in the cases that need a byte to work on.
std::string mutate(std::string s, const std::vector<std::string>& pool, std::mt19937_64& rng) {
    // Gives an index from 0 to n - 1, and 0 for n = 0, where the modulo would be undefined.
    auto pick = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    const int rounds = 1 + static_cast<int>(rng() % 4);
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 7) {
            case 0:
                if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1 << (rng() % 8));
                break;
            case 1:
                if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
                break;
            case 2:
                s.insert(pick(s.size() + 1), std::string(1 + pick(8), static_cast<char>(rng())));
                break;
            case 3:
                if (!s.empty()) {
                    size_t at = pick(s.size());
                    // Removes 1 to 16 bytes without passing the end: at 7 of 10 bytes, between 1
                    // and 3.
                    s.erase(at, 1 + pick(std::min<size_t>(16, s.size() - at)));
                }
                break;
            case 4:
                s.resize(pick(s.size() + 1));
                break;
            case 5:
                if (!s.empty()) {
                    size_t at = pick(s.size());
                    // substr makes a copy first, so the string can be inserted into itself; near
                    // the end the copy is simply shorter.
                    s.insert(pick(s.size() + 1), s.substr(at, 1 + pick(32)));
                }
                break;
            default: {
                const std::string& other = pool[pick(pool.size())];
                // Joins a front part of this input to a tail of a seed; either part may be empty.
                s = s.substr(0, pick(s.size() + 1)) + other.substr(pick(other.size() + 1));
            }
        }
    }
    return s;
}

// Makes no claim about results: the test passes when the loop ends without a crash.
TEST(SaveFuzz, MutatedInputsNeverCrashTheReaders) {
    testing::TempDir dir;
    AuthenticatedSave store(platform::real_file_system());
    ASSERT_TRUE(store.prepare(dir.file("autosave.dat")));
    const std::vector<std::string> pool = seeds(store);

    const char* seconds_env = std::getenv("VELTMAR_FUZZ_SECONDS");
    const char* seed_env = std::getenv("VELTMAR_FUZZ_SEED");
    // Text that is not a number becomes 0, which selects the fixed count of runs.
    const double seconds = seconds_env ? std::atof(seconds_env) : 0.0;
    std::mt19937_64 rng(seed_env ? std::strtoull(seed_env, nullptr, 10) : 20261231);
    const auto started = std::chrono::steady_clock::now();
    int64_t runs = 0;
    // The unmutated seeds go first and are not counted in runs.
    for (const auto& s : pool) fuzz::save_fuzz_one_input(store, s);
    while (true) {
        if (seconds > 0) {
            if (std::chrono::steady_clock::now() - started > std::chrono::duration<double>(seconds))
                break;
        } else if (runs >= 100000) {
            break;
        }
        // Mutates a seed each time, not the previous input, so inputs stay within four edits of a
        // seed.
        std::string input = mutate(pool[static_cast<size_t>(rng() % pool.size())], pool, rng);
        fuzz::save_fuzz_one_input(store, input);
        ++runs;
    }
    RecordProperty("runs", static_cast<int>(runs));
    if (seconds > 0) std::printf("%lld inputs in %.0f s\n", static_cast<long long>(runs), seconds);
}

}  // namespace
}  // namespace veltmar::shell
