/*
 * Forwards a stream's running count of decompressed bytes to a display after each successful step,
 * for as long as the TProgress object lives.
 */
#include "package/package_progress.h"

namespace kx::package {

std::string progressText(std::uint64_t bytesProcessed) {
    return std::to_string(bytesProcessed) + " bytes processed";
}

TProgress::TProgress(DecompressionStream& stream, Display display) : stream_(stream) {
    stream_.setProgress([display = std::move(display)](const DecompressionStream& source) {
        // Buffered bytes count too, so the figure can run ahead of what the caller has read.
        const std::uint64_t bytes = source.bytesDecompressed();
        display(bytes, progressText(bytes));
    });
}

TProgress::~TProgress() {
    stream_.setProgress(nullptr);
}

}  // namespace kx::package
