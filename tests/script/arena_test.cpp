// The arena's answer to "which block holds this address", which native code uses to keep its
// reads and writes inside script storage.
#include "script/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kx::script {
namespace {

bool blockOf(const void* address, void*& payload, std::size_t& size) {
    return arenaBlockAt(address, payload, size);
}

TEST(Arena, EveryByteOfALiveBlockLeadsToItsBlockAndNothingElseDoes) {
    // Small and page-crossing blocks side by side.
    std::vector<std::pair<std::uint8_t*, std::size_t>> blocks;
    for (std::size_t size : {1u, 40u, 5000u, 16u, 70000u, 3u})
        blocks.emplace_back(static_cast<std::uint8_t*>(arenaAllocate(size)), size);
    for (const auto& [block, requested] : blocks) {
        void* payload = nullptr;
        std::size_t size = 0;
        for (std::size_t i : {std::size_t{0}, requested / 2, requested - 1}) {
            ASSERT_TRUE(blockOf(block + i, payload, size));
            EXPECT_EQ(payload, block);
            EXPECT_GE(size, requested);
        }
        EXPECT_FALSE(blockOf(block - 1, payload, size)) << "the header is no storage";
    }
    void* payload = nullptr;
    std::size_t size = 0;
    arenaFree(blocks[2].first);
    EXPECT_FALSE(blockOf(blocks[2].first + 10, payload, size)) << "a freed block is no storage";
    void* again = arenaAllocate(5000);  // the same class comes back from its free list
    EXPECT_TRUE(blockOf(static_cast<std::uint8_t*>(again) + 4999, payload, size));
    EXPECT_EQ(payload, again);
    int outside = 0;
    EXPECT_FALSE(blockOf(&outside, payload, size));
    arenaFree(again);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (i != 2) arenaFree(blocks[i].first);
}

}  // namespace
}  // namespace kx::script
