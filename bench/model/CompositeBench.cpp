// Compositing throughput: a 1024 x 6000 document of 500 leaves nested five
// group levels deep, against a plain memory copy of the same byte count.
#include "model/TSImage.h"

#include "ElementBitmaps.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 6000;
constexpr int kLeaves = 500;
constexpr int kDepth = 5;

BitmapPtr makeLeaf(std::mt19937& rng, int kind)
{
    return makeElementBitmap(rng, kind, 900, 260);
}

// Builds groups `kDepth` levels deep and spreads the leaves over the
// deepest groups, each group owning a vertical band of the document.
void fill(TSLayerGroup& group, int level, int top, int bandHeight, std::mt19937& rng, int& leavesLeft, int groupsLeft)
{
    if (level == kDepth) {
        const int count = std::max(1, leavesLeft / std::max(1, groupsLeft));
        for (int i = 0; i < count && leavesLeft > 0; ++i, --leavesLeft) {
            BitmapPtr b = makeLeaf(rng, i % 3);
            std::uniform_int_distribution<int> xd(0, std::max<int>(0, kWidth - int(b->width())));
            std::uniform_int_distribution<int> yd(top, top + std::max(0, bandHeight - int(b->height())));
            group.addLayer(b, QStringLiteral("leaf"), {double(xd(rng)), double(yd(rng))})->setOpacity(i % 5 == 0 ? 0.8f : 1.0f);
        }
        return;
    }
    const int branches = 3;
    for (int i = 0; i < branches; ++i) {
        auto child = group.addGroup(QStringLiteral("group"));
        child->setOpacity(i == 1 ? 0.9f : 1.0f);
        const int sub = bandHeight / branches;
        int groupsBelow = groupsLeft / branches;
        fill(*child, level + 1, top + i * sub, sub, rng, leavesLeft, std::max(1, groupsBelow - 0));
        groupsLeft -= groupsBelow;
    }
}

ImagePtr makeDocument()
{
    auto doc = std::make_shared<TSImage>(Size{kWidth, kHeight});
    std::mt19937 rng(7);
    int leaves = kLeaves;
    int deepest = 1;
    for (int i = 1; i < kDepth; ++i) deepest *= 3;
    fill(*doc, 1, 0, kHeight, rng, leaves, deepest);
    return doc;
}

// Bytes of source pixels drawn by one composite of the document: every
// group draws each child's image (a child group's composite) once.
int64_t sourceBytes(const TSLayerGroup& group)
{
    int64_t total = 0;
    for (const LayerPtr& child : *group.children()) {
        const Rect r = child->contentRect();
        total += int64_t(r.width) * int64_t(r.height) * 4;
        if (child->isGroup()) total += sourceBytes(static_cast<const TSLayerGroup&>(*child));
    }
    return total;
}

void BM_CompositeDocument(benchmark::State& state)
{
    ImagePtr doc = makeDocument();
    const int64_t bytes = sourceBytes(*doc);
    for (auto _ : state) {
        BitmapPtr merged = doc->compositedImage();
        benchmark::DoNotOptimize(merged->bitmapData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["layers"] = double(doc->allLayers().size());
    state.counters["source_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_CompositeDocument)->Unit(benchmark::kMillisecond);

// Baseline: copying a buffer as large as the document's composite source.
void BM_MemoryCopy(benchmark::State& state)
{
    const std::size_t bytes = std::size_t(kWidth) * 1024 * 4 * 8; // 32 MiB, well beyond the caches
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
