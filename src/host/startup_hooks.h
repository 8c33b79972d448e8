// The places where later subsystems join the player's start-up and shutdown. Every hook is
// optional; an empty one is skipped. subsystems.cpp fills them for the subsystems of this build.
#pragma once

#include "core/asset_reader.h"
#include "core/log.h"
#include "core/object.h"
#include "host/log_file.h"
#include "package/package.h"
#include "script/exec.h"

#include <functional>
#include <memory>
#include <string_view>

namespace kx::sound {
class TSoundManager;
}

namespace kx::host {

using package::Package;

class ScriptEvents;

// Stores an object into the script global variable of that name when the script declares one.
using PublishObject = std::function<void(std::string_view name, core::TObject* object)>;

// What the sound manager gets from the host: the message processing its settling wait runs, the
// log (through the framework's WRITELN) and the reader of the files scripts name.
struct SoundServices {
    std::function<void()> processMessages;
    core::Log log;
    core::AssetReader assets;
};

struct StartupHooks {
    // After the framework: the sound manager (step 5). The player owns it, pumps it each time it
    // has processed messages and frees it at shutdown, before the window.
    std::function<std::unique_ptr<sound::TSoundManager>(const SoundServices& services)> createSoundManager;
    // Steps 11 and 12: load the physics library and initialise physics; false ends the player with
    // "PhysicInitialize failed" in the log and exit code 1.
    std::function<bool(const Package& package, const LogFile& log)> initPhysics;
    // Step 13, when the package has a scene section.
    std::function<void(const Package& package)> loadScene;
    // Step 16: the scene graph, "Root", the assets and the physics objects.
    std::function<void(const PublishObject& publish)> publishScene;
    // After the events are connected: the subsystems find their own event procedures (the physics
    // contact event) in the loaded script; after the main procedure has returned they let them go.
    std::function<void(script::TPSExec& engine)> eventsConnected;
    std::function<void()> eventsDisconnected;
    // Shutdown: the sound manager and whatever else must go before the window.
    std::function<void()> shutdown;
};

}  // namespace kx::host
