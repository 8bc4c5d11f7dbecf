#include "link/UploadCollector.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any byte stream, cut into batches anywhere: the block must not depend on where the port
// split the stream, and what is collected is always a colon and at most a block's length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The first bytes choose the cuts; the rest is the stream.
    std::vector<size_t> cuts;
    const size_t cutCount = input.ConsumeIntegralInRange<size_t>(0, 16);
    for (size_t i = 0; i < cutCount; ++i)
        cuts.push_back(input.ConsumeIntegralInRange<size_t>(0, 9000));
    const std::string stream = input.ConsumeRemainingBytesAsString();
    const QByteArray whole(stream.data(), qsizetype(stream.size()));

    UploadCollector inOne;
    inOne.feed(whole);

    UploadCollector inBatches;
    qsizetype pos = 0;
    for (size_t cut : cuts) {
        const qsizetype take = std::min<qsizetype>(qsizetype(cut), whole.size() - pos);
        const UploadCollector::Step step = inBatches.feed(whole.mid(pos, take));
        if (step.complete != inBatches.complete())
            std::abort();
        pos += take;
    }
    inBatches.feed(whole.mid(pos));

    for (const UploadCollector* c : {&inOne, &inBatches}) {
        if (c->image().size() > BlockWire::ImageLength || c->percent() < 0 || c->percent() > 100)
            std::abort();
        if (c->receiving() != !c->image().isEmpty() || (c->receiving() && !c->image().startsWith(u':')))
            std::abort();
        if (c->complete() != (c->image().size() == BlockWire::ImageLength))
            std::abort();
    }
    if (inOne.image() != inBatches.image() || inOne.complete() != inBatches.complete())
        std::abort();
    return 0;
}
