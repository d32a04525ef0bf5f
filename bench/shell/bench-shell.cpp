// Shell benchmarks. Each number is printed next to a floor measured in the
// same run, as a ratio; nothing here passes or fails.
//
//   bench-shell [runs]   (inside a display and a D-Bus session: see ./run)
#include "asset-lookup.hpp"
#include "asset-table.hpp"

#include <algorithm>
#include <brotli/decode.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One launch, measured when the probe's first-paint line appears: the time elapsed since the fork,
// and the resident memory of the whole process tree.
struct Launch {
    double firstPaintMs;
    long residentKb;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Sorts a copy. For an even count the upper middle is taken, so {1, 2, 3, 4} gives 3; an empty
    // list gives 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

long residentKb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // atol skips the spaces after the label and stops at " kB", so "VmRSS:   5120 kB" gives
        // 5120. A process whose status cannot be read counts 0.
        if (line.starts_with("VmRSS:"))
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

std::vector<int> descendants(int root)
{
    // Maps each parent pid to its children from one pass over /proc. Processes keep running
    // meanwhile, so the result is a snapshot.
    std::map<int, std::vector<int>> children;
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name in parentheses may contain spaces or ')', so parsing starts after the
        // last ')'. A process that exited before its stat was read gives empty text and is
        // skipped.
        auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        int parent = 0;
        // Skips the state letter and reads the parent pid that follows it.
        std::sscanf(text.c_str() + close + 2, "%*c %d", &parent);
        children[parent].push_back(std::stoi(name));
    }
    std::vector<int> tree { root };
    // Breadth-first from root. The vector grows while it is walked, so the size is re-read on each
    // pass; root is always first.
    for (std::size_t index = 0; index < tree.size(); ++index) {
        for (int child : children[tree[index]])
            tree.push_back(child);
    }
    return tree;
}

// The whole process tree counts: WebKit renders in helper processes.
long treeResidentKb(int pid)
{
    long total = 0;
    for (int member : descendants(pid))
        total += residentKb(member);
    return total;
}

void endTree(int pid)
{
    // The pid list is taken once before signalling, so helpers started after that are not
    // signalled.
    auto tree = descendants(pid);
    for (int member : tree)
        kill(member, SIGTERM);
    // Reaps the direct child so it does not linger as a zombie, which kill(pid, 0) would still
    // find.
    waitpid(pid, nullptr, 0);
    // Waits up to 100 x 20 ms = 2 s for the rest of the tree to disappear, then returns either
    // way.
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool alive = false;
        for (int member : tree)
            alive = alive || kill(member, 0) == 0;
        if (!alive)
            return;
        usleep(20000);
    }
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The child's output goes to a file that is polled every few milliseconds
// (the same delay for both sides) for the probe's console line.
std::optional<Launch> launch(const std::vector<std::string>& command, const std::vector<std::string>& environment)
{
    auto outputPath = std::filesystem::temp_directory_path() / ("bench-shell-" + std::to_string(getpid()) + ".log");
    std::filesystem::remove(outputPath);
    // Without this flush, the child's copy of any buffered output would be written again when
    // freopen closes its stdout.
    std::fflush(stdout);
    auto start = Clock::now();
    int pid = fork();
    if (pid == 0) {
        // The child's stdout and stderr both go into the log file.
        std::freopen(outputPath.c_str(), "w", stdout);
        dup2(STDOUT_FILENO, STDERR_FILENO);
        // putenv keeps the pointers. The strings belong to the caller's vector, which lives until
        // execv replaces the process image.
        for (auto const& assignment : environment)
            putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv;
        for (auto const& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Exits with 127 when execv fails. command[0] must be a path, since execv does no PATH
        // search.
        _exit(127);
    }
    std::optional<Launch> result;
    auto deadline = start + std::chrono::seconds(60);
    // Ends on the first-paint line, at the 60 s deadline, or once the child has exited.
    while (!result && Clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
        if (readAll(outputPath).find("bench:first-paint") != std::string::npos) {
            double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // Memory is sampled when the line is seen, before the tree is ended.
            result = Launch { elapsed, treeResidentKb(pid) };
            break;
        }
        usleep(2000);
    }
    endTree(pid);
    // On any failure, the child's whole log goes to stderr.
    if (!result)
        std::fprintf(stderr, "%s wrote:\n%s\n", command[0].c_str(), readAll(outputPath).c_str());
    std::filesystem::remove(outputPath);
    return result;
}

double timeMs(const std::function<void()>& work, int repetitions)
{
    std::vector<double> samples;
    for (int index = 0; index < repetitions; ++index) {
        auto start = Clock::now();
        work();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Returns the median of the runs, so one slow sample does not move the result.
    return median(samples);
}

void benchStartup(int runs)
{
    std::vector<double> shellPaint, floorPaint, shellMemory, floorMemory;
    std::vector<std::string> shellEnvironment { "BRIMLET_CONSOLE_TO_STDOUT=1", "BRIMLET_SHELL_TEST_SCRIPT=" BENCH_PROBE_SCRIPT };
    for (int run = 0; run < runs; ++run) {
        // Alternating keeps both sides equally warm.
        auto shell = launch({ BENCH_BRIMLET }, shellEnvironment);
        auto floor = launch({ BENCH_FLOOR, BENCH_BUNDLE_DIR, BENCH_PROBE_SCRIPT }, {});
        // One failed launch ends the whole start-up benchmark without a summary.
        if (!shell || !floor) {
            std::printf("start-up: a run did not reach its first paint (shell %s, floor %s)\n", shell ? "ok" : "failed",
                floor ? "ok" : "failed");
            return;
        }
        shellPaint.push_back(shell->firstPaintMs);
        floorPaint.push_back(floor->firstPaintMs);
        shellMemory.push_back(shell->residentKb / 1024.0);
        floorMemory.push_back(floor->residentKb / 1024.0);
    }
    std::printf("cold start to first paint (median of %d): shell %.0f ms, bare WebKitGTK window %.0f ms: ratio %.2f (goal <= 1.15)\n",
        runs, median(shellPaint), median(floorPaint), median(shellPaint) / median(floorPaint));
    std::printf("resident memory after load, all processes: shell %.0f MB, bare window %.0f MB: ratio %.2f\n",
        median(shellMemory), median(floorMemory), median(shellMemory) / median(floorMemory));
}

void benchBinarySize()
{
    auto stripped = std::filesystem::temp_directory_path() / "bench-shell-brimlet-stripped";
    // Only the stripped copy is measured; the built file is left untouched.
    std::string command = std::string("strip -o '") + stripped.string() + "' '" BENCH_BRIMLET "'";
    if (std::system(command.c_str()) != 0) {
        std::printf("binary size: strip failed\n");
        return;
    }
    std::size_t compressed = 0, original = 0;
    // Summing over the embedded table gives the bundle's total size before and after compression.
    for (auto const& asset : brimlet::embeddedAssets()) {
        compressed += asset.compressedSize;
        original += asset.size;
    }
    double megabytes = std::filesystem::file_size(stripped) / (1024.0 * 1024.0);
    std::printf("binary size, stripped, with all %zu assets (%s bundle, %.2f MB compressed to %.2f MB): %.2f MB: %.2f of the 4 MB goal\n",
        brimlet::embeddedAssets().size(), std::string(brimlet::embeddedBundleSource()).c_str(), original / 1048576.0,
        compressed / 1048576.0, megabytes, megabytes / 4.0);
    std::filesystem::remove(stripped);
}

void benchServing()
{
    auto assets = brimlet::embeddedAssets();
    // Picks the largest entry by uncompressed size; its compressed bytes go to a file for the
    // command-line tool.
    auto largest = std::max_element(assets.begin(), assets.end(), [](auto const& a, auto const& b) { return a.size < b.size; });
    std::string path(largest->path);
    auto file = std::filesystem::temp_directory_path() / "bench-shell-largest.br";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(largest->compressed), largest->compressedSize);

    // Three timings of one decode: the full serve path (lookup, decompression, typing), the
    // library call alone, and the brotli tool including its process start. The odd repetition
    // counts make each median an actual sample.
    double serve = timeMs([&] { (void)brimlet::serveAsset(assets, path, {}); }, 51);
    double library = timeMs([&] {
        std::vector<uint8_t> out(largest->size);
        std::size_t size = out.size();
        BrotliDecoderDecompress(largest->compressedSize, largest->compressed, &size, out.data());
    }, 51);
    std::string command = "brotli -d -c '" + file.string() + "' > /dev/null";
    double tool = timeMs([&] { (void)std::system(command.c_str()); }, 11);
    std::filesystem::remove(file);
    std::printf("serving the largest asset %s (%.1f KB): %.3f ms, brotli -d %.3f ms: ratio %.2f (goal <= 1.1)\n",
        path.c_str(), largest->size / 1024.0, serve, tool, serve / tool);
    std::printf("  the same against the bare library decode (%.3f ms): ratio %.2f\n", library, serve / library);
}

} // namespace

int main(int argc, char** argv)
{
    // A count below 1 or an unparsable one becomes 1; with no argument it is 5.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::printf("shell benchmark (%s bundle)\n", std::string(brimlet::embeddedBundleSource()).c_str());
    benchBinarySize();
    benchServing();
    benchStartup(runs);
    return 0;
}
