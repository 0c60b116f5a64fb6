// PSD writing throughput: a 2048 x 8000 document of 500 leaves in two levels
// of groups, written whole (records, channel data, merged image) with raw and
// with run-length coded channels, against a plain memory copy of the raw
// document's number of bytes in the same run.
#include "psd/LayerRecords.h"
#include "psd/PsdFileFormat.h"

#include "ElementBitmaps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 8000;
constexpr int kLeaves = 500;
constexpr int kLeavesPerGroup = 10;

BitmapPtr makeLeaf(std::mt19937& rng, int kind)
{
    return makeElementBitmap(rng, kind, 1200, 400);
}

// Sections of 20 leaves, each of two blocks of 10, own a horizontal band of
// the page, as the element tree of a long page does.
ImagePtr makeDocument()
{
    std::mt19937 rng(7);
    auto root = std::make_shared<TSImage>(Size{kWidth, kHeight});
    constexpr int sections = kLeaves / (2 * kLeavesPerGroup);
    constexpr int band = kHeight / sections;
    GroupPtr section, inner;
    for (int i = 0; i < kLeaves; ++i) {
        const int s = i / (2 * kLeavesPerGroup);
        if (i % (2 * kLeavesPerGroup) == 0) section = root->addGroup(QStringLiteral("Section %1").arg(s));
        if (i % kLeavesPerGroup == 0) {
            inner = section->addGroup(QStringLiteral("Block %1").arg(i));
            inner->setOpacity(i % 3 == 0 ? 0.9f : 1.0f);
        }
        BitmapPtr b = makeLeaf(rng, i % 3);
        std::uniform_int_distribution<int> xd(0, kWidth - int(b->width()));
        std::uniform_int_distribution<int> yd(s * band, std::max(s * band, std::min(kHeight, (s + 1) * band + 200) - int(b->height())));
        LayerPtr leaf = inner->addLayer(b, QStringLiteral("Element %1").arg(i), {double(xd(rng)), double(yd(rng))});
        if (i % 7 == 0) {
            LayerText text;
            text.setText(QStringLiteral("Heading %1").arg(i));
            text.setPosition(leaf->position());
            leaf->setEditableText(text);
        }
    }
    return root;
}

ImagePtr& document()
{
    static ImagePtr root = makeDocument();
    return root;
}

qsizetype outputSize()
{
    static const qsizetype size = [] {
        QByteArray out;
        (void)PsdFileFormat::write(*document(), out);
        return out.size();
    }();
    return size;
}

// Argument 0: raw channels; 1: run-length coded. output_MB is the file's size.
void BM_WritePsd(benchmark::State& state)
{
    TSImage& root = *document();
    const PsdWriteOptions options{.compress = state.range(0) != 0};
    qsizetype bytes = 0;
    for (auto _ : state) {
        QByteArray out;
        const Status written = PsdFileFormat::write(root, out, options);
        if (!written) state.SkipWithError(written.message().toUtf8().constData());
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["output_MB"] = double(bytes) / 1e6;
    state.counters["tree_MB"] = double(root.length()) / 1e6;
}
BENCHMARK(BM_WritePsd)->ArgName("compress")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same document's merged image alone: the part of a write that is the
// model's compositing rather than the writer.
void BM_CompositeOnly(benchmark::State& state)
{
    TSImage& root = *document();
    for (auto _ : state) benchmark::DoNotOptimize(root.compositedImage());
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_CompositeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writer without the merged image: records and every leaf's planes.
void BM_WriteLayersOnly(benchmark::State& state)
{
    TSImage& root = *document();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const LayerRecords records(root, nullptr, {}, false);
        QByteArray data;
        data.reserve(records.channelDataLength());
        PsdFileFormat::writeImageData(root, data);
        bytes = records.bytes().size() + data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_WriteLayersOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: copying as many bytes as the whole document has into a fresh
// buffer, touched page by page the way a new output buffer is.
void BM_MemoryCopyBaseline(benchmark::State& state)
{
    const auto n = std::size_t(outputSize());
    std::vector<char> source(n, 1);
    for (auto _ : state) {
        QByteArray out;
        out.resize(qsizetype(n));
        std::memcpy(out.data(), source.data(), n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_MemoryCopyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
