// Reads arbitrary bytes as a package file: opening and the full check must end in a clean verdict,
// never a crash, a hang or an allocation the bytes do not justify.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "package/package_inspection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The package reader works on files; an anonymous in-memory file keeps the disk out of it.
    const int descriptor = ::memfd_create("package", MFD_CLOEXEC);
    if (descriptor < 0) return 0;
    if (size == 0 || ::write(descriptor, data, size) == static_cast<ssize_t>(size)) {
        kx::package::inspectPackage("/proc/self/fd/" + std::to_string(descriptor));
    }
    ::close(descriptor);
    return 0;
}
