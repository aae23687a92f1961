// The play script's window option from the command line: without a display it says so and
// stops; it plays scripts only. (Its runs in a window are the CTest entries e2e_window_*.)

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace veltmar::shell {
namespace {

// The code stays -1 if the program could not be started or was ended by a signal, so it never
// passes for an expected exit code.
struct OptionRun {
    int code = -1;
    std::string output;
};

// The variables stand before the command, so the shell sets them for this run only. popen reads
// standard output alone, hence 2>&1 to catch the error messages too.
OptionRun run_with_options(const std::string& environment, const std::string& args) {
    const std::string command =
        environment + " '" + std::string(VELTMAR_EXE) + "' " + args + " 2>&1";
    OptionRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 256> chunk;
    while (fgets(chunk.data(), chunk.size(), pipe)) r.output += chunk.data();
    const int status = pclose(pipe);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    return r;
}

TEST(WindowOption, WithoutADisplayItSaysSoAndStops) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / "veltmar_window_option";
    // The folder name is fixed, so what an interrupted run left is cleared first.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "tests");
    const std::filesystem::path script = base / "tests" / "one.play";
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the program starts.
    std::ofstream(script) << "wait 1\n";
    const std::string user = "--user-dir '" + (base / "user").string() + "' ";

    OptionRun offscreen = run_with_options("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy",
                                           user + "--window '" + script.string() + "'");
    EXPECT_EQ(offscreen.code, 1);
    EXPECT_NE(offscreen.output.find("no display to open the window on"), std::string::npos)
        << offscreen.output;
    EXPECT_NE(offscreen.output.find("--headless"), std::string::npos) << offscreen.output;

    // A missing script is a usage error with code 2, told apart from the missing display's 1.
    OptionRun no_script =
        run_with_options("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy", user + "--window");
    EXPECT_EQ(no_script.code, 2);
    EXPECT_NE(no_script.output.find("--window plays a play script"), std::string::npos)
        << no_script.output;
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace veltmar::shell
