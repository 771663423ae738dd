#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/core/Published.h"

namespace {

// Every field holds the same number, so a torn copy shows as a mix; the
// odd size leaves a last partial word.
struct Filled {
    std::uint32_t values[301];
};

} // namespace

TEST(Published, ReadersNeverSeeAHalfWrittenValue)
{
    platform::Published<Filled> published;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        Filled value{};
        for (std::uint32_t n = 1; n <= 200000; ++n) {
            for (auto& field : value.values)
                field = n;
            published.Publish(value);
        }
        done = true;
    });
    long torn = 0;
    long reads = 0;
    std::uint32_t last = 0;
    long backwards = 0;
    while (!done) {
        const Filled value = published.Read();
        for (const auto field : value.values)
            torn += field != value.values[0] ? 1 : 0;
        backwards += value.values[0] < last ? 1 : 0;
        last = value.values[0];
        ++reads;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "in " << reads << " reads";
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(published.Read().values[300], 200000u);
}
