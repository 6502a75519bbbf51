// ReadBmp against QImage loading the same bytes from memory, in one run.
// bench/bmp_vs_qimage.sh prints the ratios.

#include "BmpSamples.h"

#include "image/COstrelDib.h"
#include "image/COstrelImageBmp.h"
#include "platform/files/File.h"

#include <QByteArray>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

const std::vector<std::uint8_t>& Sample(int which) {
    static const std::vector<std::uint8_t> samples[] = {
        bench::MainScreen8(), bench::Photo24(4000, 3000), bench::MainScreenRle8()};
    return samples[which];
}

void Ours(benchmark::State& state) {
    const auto& bytes = Sample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CMemFile file(bytes.data(), bytes.size());
        COstrelImageBmp image;
        if (!image.ReadBmp(&file))
            state.SkipWithError(image.m_strError.c_str());
        benchmark::DoNotOptimize(image.GetDib(0)->m_pBits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void QtImage(benchmark::State& state) {
    const auto& bytes = Sample(static_cast<int>(state.range(0)));
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    for (auto _ : state) {
        QImage image;
        if (!image.loadFromData(data, "BMP"))
            state.SkipWithError("QImage could not read the picture");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgName("sample")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(Ours)->Apply(Args);
BENCHMARK(QtImage)->Apply(Args);
BENCHMARK_MAIN();
