// Loaded into the game (LD_PRELOAD) by scripts/window_frames, to time its frames from outside:
// at each frame's first SDL_PollEvent (the first call after one that found the queue empty)
// it writes "P", and as each SDL_RenderPresent returns "R", each with the monotonic clock and
// the calling thread's CPU clock in ns, to the file VELTMAR_FRAME_LOG names.

#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

FILE* out = nullptr;
bool in_pump = false;

long long ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void stamp(char what) {
    const long long cpu = ns(CLOCK_THREAD_CPUTIME_ID);
    const long long wall = ns(CLOCK_MONOTONIC);
    if (!out) {
        const char* path = std::getenv("VELTMAR_FRAME_LOG");
        out = std::fopen(path ? path : "/tmp/veltmar-frames.log", "w");
    }
    if (out) std::fprintf(out, "%c %lld %lld\n", what, wall, cpu);
}

}  // namespace

extern "C" int SDL_PollEvent(void* event) {
    using Poll = int (*)(void*);
    static Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    if (!in_pump) {
        stamp('P');
        in_pump = true;
    }
    const int got = real(event);
    if (!got) in_pump = false;
    return got;
}

extern "C" void SDL_RenderPresent(void* renderer) {
    using Present = void (*)(void*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    stamp('R');
}
