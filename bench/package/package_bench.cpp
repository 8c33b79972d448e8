// A 50 MB section decompressed through DecompressionStream, against `bzip2 -d` on the same compressed
// bytes writing to /dev/null. Both run on one core; the command's time is wall time of the child.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "package/package_file.h"
#include "package/package_stream.h"
#include "package/package_writer.h"
#include "../support/ratio_reporter.h"

namespace {

// Compares the package reader's decompression with the bzip2 command on one compressed file. The
// section is generated from a fixed seed, compressed and written to the temporary directory on the
// first call of compressedPath, which both benchmarks make before their timed loops. The stream is
// read in chunks to its end and its size checked, while the command is judged by its exit status.
// The size is 50 * 1,048,576 = 52,428,800 bytes.
constexpr std::size_t kSectionSize = 50u << 20;

// Scene-like data: words from a small vocabulary, numbers and runs, which bzip2 shrinks about four-fold.
std::string sectionBytes() {
    static const char* const kWords[] = {"vertex ", "normal ", "TEXCOORD ", "material ", "0.25 ",
                                         "-1.5 ",   "mesh\n",  "{",         "}",         "        "};
    std::string bytes;
    bytes.reserve(kSectionSize);
    std::uint32_t state = 2024;
    while (bytes.size() < kSectionSize) {
        // A linear congruential step that wraps at 32 bits. The lowest bits of such a sequence
        // repeat quickly, so the word is chosen from the top 8 bits and the number, 0 to 4095,
        // from bits 8 to 19.
        state = state * 1664525u + 1013904223u;
        bytes += kWords[(state >> 24) % std::size(kWords)];
        bytes += std::to_string((state >> 8) & 0xfff);
    }
    bytes.resize(kSectionSize);
    return bytes;
}

// The compressed section, written once per run of the benchmark binary.
const std::string& compressedPath() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "kx-package-bench.bz2").string();
        // The temporary stream closes the file at the end of this statement, so the data is
        // written out before the path is returned.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << kx::package::compressSection(sectionBytes());
        return file;
    }();
    return path;
}

void DecompressionStream(benchmark::State& state) {
    const auto file = kx::package::PackageFile::open(compressedPath());
    std::vector<char> buffer(kx::package::kCompressedChunkSize);
    for (auto _ : state) {
        kx::package::DecompressionStream stream(file, 0, file->size());
        std::uint64_t total = 0;
        while (const std::size_t got = stream.read(buffer.data(), buffer.size()))
            total += got;
        if (total != kSectionSize) state.SkipWithError("wrong decompressed size");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSectionSize));
}

void Bzip2Command(benchmark::State& state) {
    const std::string& path = compressedPath();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // With -c the output goes to stdout and the input file stays for the next iteration; plain
        // -d would replace it.
        char* const argv[] = {const_cast<char*>("bzip2"), const_cast<char*>("-d"), const_cast<char*>("-c"),
                              const_cast<char*>(path.c_str()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawnp(&child, "bzip2", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The child is waited for only if it was started, and its exit code read only if it exited
        // normally.
        if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("bzip2 -d failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSectionSize));
}

// Real time is needed because the child's CPU time isn't counted as this process's own.
BENCHMARK(DecompressionStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Bzip2Command)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Real);
    // The result is kept so that the file is removed after a failed run too.
    const bool ran = kx::bench::runBenchmarks(argc, argv, reporter);
    reporter.printRatio("decompress 50 MB  stream / bzip2 -d", "DecompressionStream/iterations:3/real_time",
                        "Bzip2Command/iterations:3/real_time");
    std::filesystem::remove(compressedPath());
    return ran ? 0 : 1;
}
