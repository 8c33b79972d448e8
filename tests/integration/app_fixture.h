// Plays an application of apps/ as a user does: the source and its media files in a folder of
// their own, `kx play APP.pas --media ... LOG --frames N --screenshot`, then the exit code, the
// log, standard error and the last frame to look at.
#pragma once

#include "support/display.h"
#include "support/image.h"

#include <string>
#include <vector>

namespace kx::integration {

struct MediaFile {
    std::string name;
    std::string bytes;
};

struct PlayedApp {
    int status = -1;               // the exit code of kx play (the player's)
    std::vector<std::string> log;  // the log lines, without their line ends
    std::string errors;            // standard error of kx and the player
    kx::testing::Image frame;      // the last presented frame
};

// Plays apps/APP.pas for `frames` frames with the media files packed beside it.
PlayedApp playApp(const std::string& app, int frames, const std::vector<MediaFile>& media = {});

// A PNG file of the picture.
MediaFile pngFile(const std::string& name, const kx::testing::Image& picture);
// A square picture of one colour.
kx::testing::Image plainPicture(int size, kx::testing::Rgba colour);

class AppTest : public kx::testing::DisplayTest {};

}  // namespace kx::integration
