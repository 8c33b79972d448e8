/*
 * Sizes a query result by running the query into two static, pre-filled buffers that all calls
 * share, so `run` must not itself start another query.
 */
#include "render/gl/gl_query.h"

#include <cstring>

namespace kx::render::gl {
namespace {

constexpr std::uint8_t kFirstPattern = 0xA5;
constexpr std::uint8_t kSecondPattern = 0x5A;

// Both buffers hold nothing but their pattern between queries.
struct QueryBuffers {
    alignas(16) std::uint8_t first[kQueryBufferBytes];
    alignas(16) std::uint8_t second[kQueryBufferBytes];
    QueryBuffers() {
        std::memset(first, kFirstPattern, sizeof first);
        std::memset(second, kSecondPattern, sizeof second);
    }
};

QueryBuffers& buffers() {
    static auto* instance = new QueryBuffers;
    return *instance;
}

}  // namespace

std::size_t runQuery(const std::function<void(void* buffer)>& run, void* destination, std::uint64_t available) {
    QueryBuffers& b = buffers();
    run(b.first);
    run(b.second);
    std::size_t written = 0;
    // A result byte is the same in both buffers and so cannot match both patterns: a real 0xA5
    // matches the first but differs from 0x5A in the second.
    while (written < kQueryBufferBytes &&
           (b.first[written] != kFirstPattern || b.second[written] != kSecondPattern))
        ++written;
    if (written <= available) std::memcpy(destination, b.second, written);
    // Only the written bytes need refilling; left as they are, they could be counted into a later,
    // shorter result.
    std::memset(b.first, kFirstPattern, written);
    std::memset(b.second, kSecondPattern, written);
    return written;
}

}  // namespace kx::render::gl
