// Windowed start-up: the game launched until its first frame is presented, against a bare SDL
// program that opens a GLES2 window and presents one frame. Both run under the same X server,
// interleaved, so a busy moment hurts both alike. Prints one JSON line.
//   startup_bench [RUNS]   (DISPLAY must name an X server, e.g. Xvfb :N)
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from launch to exit, or a negative number when it failed.
double TimeLaunch(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::cout << "{\"skipped\":\"DISPLAY is not set: start Xvfb :N and export DISPLAY=:N\"}" << std::endl;
        return 0;
    }
    int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    if (runs <= 0) runs = 15;  // other benchmark flags may be passed through
    const std::filesystem::path here = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string game = (here.parent_path() / "app" / "quillmoor").string();
    const std::string bare = (here / "bare_sdl_frame").string();
    const auto data = std::filesystem::temp_directory_path() / "qm_startup_bench";
    std::filesystem::remove_all(data);
    setenv("QM_BENCH_EXIT_AFTER_FIRST_FRAME", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::vector<std::string> gameArgs = {game, "--data-dir", data.string(), "--size", "1280x590"};
    // One launch of each first: the first start ever also creates the save and warms the disk cache.
    TimeLaunch(gameArgs);
    TimeLaunch({bare});
    std::vector<double> g, b, ratio;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const double tb = TimeLaunch({bare});
        const double tg = TimeLaunch(gameArgs);
        if (tb <= 0 || tg <= 0) {
            ++failed;
            continue;
        }
        b.push_back(tb);
        g.push_back(tg);
        ratio.push_back(tg / tb);
    }
    std::filesystem::remove_all(data);
    std::cout
        << fmt::format(
               "{{\"runs\":{},\"failed\":{},\"game_first_frame_ms\":{{\"median\":{:.1f},\"min\":{:.1f},"
               "\"max\":{:.1f}}},\"bare_sdl_gles2_ms\":{{\"median\":{:.1f},\"min\":{:.1f},\"max\":{:.1f}}},"
               "\"ratio_median\":{:.2f}}}",
               runs, failed, Median(g), g.empty() ? 0 : *std::min_element(g.begin(), g.end()),
               g.empty() ? 0 : *std::max_element(g.begin(), g.end()), Median(b),
               b.empty() ? 0 : *std::min_element(b.begin(), b.end()),
               b.empty() ? 0 : *std::max_element(b.begin(), b.end()), Median(ratio))
        << std::endl;
    return failed == runs ? 1 : 0;
}
