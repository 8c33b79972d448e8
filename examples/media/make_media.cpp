// make_media FOLDER: writes every generated media file of the examples into FOLDER.
// The examples carry no binary media in the source tree; the build makes them with this tool.
#include "music.h"
#include "pictures.h"
#include "sounds.h"
#include "terrain.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_media FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string error;
    if (!kx::examples::writePictures(folder, error) || !kx::examples::writeSounds(folder, error) ||
        !kx::examples::writeMusic(folder, error) || !kx::examples::writeTerrain(folder, error)) {
        std::fprintf(stderr, "make_media: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
