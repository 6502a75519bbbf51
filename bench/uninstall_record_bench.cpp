// Reading a large installation record as Uninstall does before it removes
// anything: the text parsed into the record (duplicate paths merged), then
// its files sorted out into the trees beneath the installation directories.
// 100,000 file lines in 2,000 folders and a thousand shortcut lines, as
// bench/uninstall_vs_rm.sh's installation of DEMOS=2000 leaves them.
#include "engine/InstallRecord.h"
#include "uninstall/RecordedTree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

std::string RecordText(int folders, int filesPerFolder) {
    std::string text = std::string(InstallRecord::kHeader) + "\n";
    text += "install\tT:\\ours\n";
    text += "dir\tT:\\ours\n";
    char line[160];
    for (int d = 0; d < folders; ++d) {
        const char* tree = d < folders / 2 ? "bin" : "src";
        std::snprintf(line, sizeof line, "dir\tT:\\ours\\%s\\Demo%04d\n", tree, d);
        text += line;
        for (int f = 0; f < filesPerFolder; ++f) {
            std::snprintf(line, sizeof line,
                          "file\t%d\t17661234567%08d\tT:\\ours\\%s\\Demo%04d\\file%02d.dat\n",
                          256 + (d * 37 + f * 101) % 16000, d * 50 + f, tree, d, f);
            text += line;
        }
    }
    // The shortcuts come last: the bench's installation gives each demo's
    // program one link of the same name, written over and named each time.
    const std::string link = "C:\\Windows\\Start Menu\\Programs\\Velmora\\file00.lnk";
    text += "folder\t1\tC:\\Windows\\Start Menu\\Programs\\Velmora\n";
    for (int d = 0; d < folders / 2; ++d) {
        std::snprintf(line, sizeof line, "link\t%d\t17661234568%08d\t", 200 + d % 40, d);
        text += line + link + "\nnamed\t" + link + "\n";
    }
    return text;
}

const std::string& Text() {
    static const std::string text = RecordText(2000, 50);
    return text;
}

void Parse(benchmark::State& state) {
    for (auto _ : state) {
        auto record = InstallRecord::Parse(Text());
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(Parse)->Unit(benchmark::kMillisecond);

void ParseAndTakeTrees(benchmark::State& state) {
    for (auto _ : state) {
        auto record = InstallRecord::Parse(Text());
        auto trees = TakeTrees(*record);
        benchmark::DoNotOptimize(trees);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(ParseAndTakeTrees)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
