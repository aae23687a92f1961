/*
 * Tunes the glibc heap and reads or resets the process's memory figures through /proc/self;
 * without glibc the two heap calls do nothing.
 */
#include "platform/process_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltmar::platform {

namespace {

// A "Name:   N kB" line of /proc/self/status, in bytes.
size_t status_bytes(const char* name) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    const size_t n = std::strlen(name);
    char line[256];
    size_t kb = 0;
    // The colon test rejects longer names that merely start with the one asked for. "VmRSS:   2048
    // kB" gives 2048, returned as 2097152 bytes.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, n) == 0 && line[n] == ':')
            kb = std::strtoull(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}

}  // namespace

void limit_malloc_arenas() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, MALLOC_ARENAS);
#endif
}

void give_back_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

size_t resident_bytes() {
    return status_bytes("VmRSS");
}

size_t peak_resident_bytes() {
    return status_bytes("VmHWM");
}

bool reset_peak_resident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    // The write is buffered, so a refusal may show only at fclose. Closing comes first in the
    // expression so that it happens even when fputs failed.
    return std::fclose(f) == 0 && ok;
}

}  // namespace veltmar::platform
