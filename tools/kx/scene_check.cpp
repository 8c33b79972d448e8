/*
 * Works from cheap to costly: the first four bytes, then decompression of the whole file, then the
 * count of bytes used, and last the loader's check of the content. Problems of the stream and of
 * the scene both end in refuse, so they reach the caller as one exception type with the path in
 * front.
 */
#include "scene_check.h"

#include <cstdint>

#include "package/package_error.h"
#include "package/package_file.h"
#include "package/package_stream.h"
#include "render/scene_loader.h"

namespace kx::tool {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& problem) {
    throw package::PackageError(path + ": not a scene file: " + problem);
}

}  // namespace

void checkStoredSceneFile(const std::string& path) {
    const std::shared_ptr<const package::PackageFile> file = package::PackageFile::open(path);
    char signature[4] = {};
    // A bzip2 stream starts with "BZh" and a digit from 1 to 9; a file under four bytes fails the
    // count first.
    if (file->readAt(0, signature, 4) != 4 || std::string_view(signature, 3) != "BZh" || signature[3] < '1' ||
        signature[3] > '9')
        refuse(path, "it does not begin with a bzip2 signature (kx scene writes scene files)");
    package::DecompressionStream stream(file, 0, file->size());
    std::string content;
    try {
        content = render::readSceneContent([&stream](char* buffer, std::size_t count) { return stream.read(buffer, count); });
    } catch (const package::PackageError& problem) {
        refuse(path, problem.what());
    } catch (const render::SceneError& problem) {
        refuse(path, problem.what());
    }
    // Meaningful once the content is read: 1000 bytes used of 1010 leave 10 to report.
    if (stream.compressedBytesConsumed() != file->size())
        refuse(path, std::to_string(file->size() - stream.compressedBytesConsumed()) +
                         " bytes follow its bzip2 stream");
    try {
        render::checkSceneFile(content);
    } catch (const render::SceneError& problem) {
        refuse(path, problem.what());
    }
}

}  // namespace kx::tool
