// The player's main routine: start-up in its fixed order, the one run of the script's main
// procedure at the first activation of the window, and the orderly shutdown after it.
//
//  1 work folder          2 window and context     3 caption = package base name
//  4 engine + hook        5 framework, events, sound manager, registry
//  6-8 registrations      9 log switch             10 package          11-12 physics
//  13 scene               14 script bytes          15 load the script  16 publish the scene
//  17 frame counters      18 starter, exception log                    19 message loop
//
// The work folder of step 1 is made once the package has passed its checks in step 10, and is the
// run's own: it goes with everything in it (the physics library included) when the player ends.
//
// First activation: extraction folder, events connected, main procedure, events disconnected
// (display mode restored), then the window and sound manager go and the extracted files are
// deleted.
#pragma once

#include "host/player_options.h"
#include "host/startup_hooks.h"

namespace kx::host {

// Runs the player; returns the process exit code: 0 after a normal run, 1 when start-up failed,
// the script could not be loaded or its main procedure ended with an error, 2 for a bad command
// line. Error texts go to standard error (and into a message box in attended runs).
int runPlayer(const PlayerOptions& options, const StartupHooks& hooks);

// The player's own file (the package it carries when no --package is given).
std::string ownExecutablePath();

}  // namespace kx::host
