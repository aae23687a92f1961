// libFuzzer entry point for the save readers (clang -fsanitize=fuzzer,address):
//   clang++ -std=c++20 -fsanitize=fuzzer,address -I src -I tests tests/fuzz/save_decode_fuzz.cpp
//           <the shell, core and platform sources> -lcrypto -o save_decode_fuzz
//   ./save_decode_fuzz -max_total_time=600
#include <filesystem>

#include "fuzz/save_fuzz_target.h"
#include "platform/file_system.h"

namespace {

veltmar::shell::AuthenticatedSave& prepared_store() {
    static veltmar::shell::AuthenticatedSave* store = [] {
        auto dir = std::filesystem::temp_directory_path() / "veltmar-save-fuzz";
        std::filesystem::create_directories(dir);
        auto* s = new veltmar::shell::AuthenticatedSave(veltmar::platform::real_file_system());
        s->prepare((dir / "autosave.dat").string());
        return s;
    }();
    return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    veltmar::fuzz::save_fuzz_one_input(prepared_store(),
                                       std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
