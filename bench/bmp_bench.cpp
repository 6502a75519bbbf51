// ReadBmp against QImage loading the same bytes from memory, in one run.
// For each sample the two run in pairs, ours first in even pairs and
// QImage first in odd ones, so neither always finds the caches as the other
// left them; each run is warmed by the library's own estimate of its
// iteration count. After its timing, each run decodes the sample once more
// and fails unless the picture is the same, pixel for pixel, as the other
// reader's. bench/bmp_vs_qimage.sh prints the ratios.
// usage: bmp_bench [--pairs=N] [benchmark flags]

#include "BmpSamples.h"

#include "image/COstrelDib.h"
#include "image/COstrelImageBmp.h"
#include "platform/files/File.h"

#include <QByteArray>
#include <QImage>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::vector<std::uint8_t>& Sample(int which) {
    static const std::vector<std::uint8_t> samples[] = {
        bench::MainScreen8(), bench::Photo24(4000, 3000), bench::MainScreenRle8()};
    return samples[which];
}

QByteArray Bytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

// The picture as each reader gives it, in one format, top row first.
QImage OursDecoded(const std::vector<std::uint8_t>& bytes) {
    CMemFile file(bytes.data(), bytes.size());
    COstrelImageBmp image;
    if (!image.ReadBmp(&file))
        return {};
    const auto& bitmap = image.GetDib(0)->m_hBitmap;
    // Copied either way: the bitmap's own pixels go with `image`.
    const QImage picture = bitmap->Image().convertToFormat(QImage::Format_RGB32);
    return bitmap->RowsBottomUp() ? picture.mirrored(false, true) : picture.copy();
}

QImage QtDecoded(const std::vector<std::uint8_t>& bytes) {
    QImage image;
    image.loadFromData(Bytes(bytes), "BMP");
    return image.convertToFormat(QImage::Format_RGB32);
}

// Untimed: a reader whose picture differs from the other's gives no figure.
void CheckSamePicture(benchmark::State& state, int sample) {
    const auto& bytes = Sample(sample);
    const QImage ours = OursDecoded(bytes);
    if (ours.isNull() || ours != QtDecoded(bytes))
        state.SkipWithError("the two readers' pictures differ");
}

void Ours(benchmark::State& state, int sample) {
    const auto& bytes = Sample(sample);
    for (auto _ : state) {
        CMemFile file(bytes.data(), bytes.size());
        COstrelImageBmp image;
        if (!image.ReadBmp(&file))
            state.SkipWithError(image.m_strError.c_str());
        benchmark::DoNotOptimize(image.GetDib(0)->m_pBits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    CheckSamePicture(state, sample);
}

void QtImage(benchmark::State& state, int sample) {
    const auto& bytes = Sample(sample);
    const QByteArray data = Bytes(bytes);
    for (auto _ : state) {
        QImage image;
        if (!image.loadFromData(data, "BMP"))
            state.SkipWithError("QImage could not read the picture");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    CheckSamePicture(state, sample);
}

void Register(const char* who, void (*run)(benchmark::State&, int), int sample, int pair) {
    const std::string name =
        std::string(who) + "/sample:" + std::to_string(sample) + "/pair:" + std::to_string(pair);
    benchmark::RegisterBenchmark(name.c_str(), run, sample)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv) {
    int pairs = 5;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::max(1, std::atoi(argv[i] + 8));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // The library runs benchmarks in the order they were registered.
    for (int sample = 0; sample < 3; ++sample) {
        for (int pair = 0; pair < pairs; ++pair) {
            const bool oursFirst = pair % 2 == 0;
            Register(oursFirst ? "Ours" : "QtImage", oursFirst ? Ours : QtImage, sample, pair);
            Register(oursFirst ? "QtImage" : "Ours", oursFirst ? QtImage : Ours, sample, pair);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
