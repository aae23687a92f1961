#pragma once

// One fuzz input through every reader of untrusted save bytes: the CBOR reader, the save
// file decoder, the plaintext parser and the settings file reader. None may crash, throw
// or hang; a record the CBOR reader accepts must survive a write and a read unchanged.
// Used by the libFuzzer entry point (save_decode_fuzz.cpp, needs clang) and by the
// deterministic mutation test in tests/rules/shell.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/record_io.h"
#include "shell/authenticated_save.h"
#include "shell/settings_file.h"

namespace veltmar::fuzz {

inline void save_fuzz_one_input(shell::AuthenticatedSave& prepared_store, std::string_view bytes) {
    RecordResult r = decode_cbor(bytes);
    if (r.ok) {
        const std::string again = encode_cbor(r.value);
        RecordResult back = decode_cbor(again);
        // Bytes, not values: a NaN read back is the same NaN but never equal to itself.
        if (!back.ok || encode_cbor(back.value) != again) std::abort();
    }
    (void)prepared_store.decode(bytes);
    (void)shell::AuthenticatedSave::parse_plaintext(std::string(bytes));
    (void)shell::settings_record_from_bytes(bytes);
    if (bytes.size() >= 4) (void)shell::settings_record_from_bytes(bytes.substr(4));
}

}  // namespace veltmar::fuzz
