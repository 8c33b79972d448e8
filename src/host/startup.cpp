#include "host/startup.h"

#include "host/application.h"
#include "host/error_box.h"
#include "host/form_gl.h"
#include "host/form_framework.h"
#include "host/message_pump_hook.h"
#include "package/package_error.h"
#include "package/package_extraction.h"
#include "host/screenshot.h"
#include "host/script_events.h"
#include "host/subsystem_hooks.h"
#include "host/subsystems.h"
#include "package/work_folder.h"
#include "script/line_info.h"
#include "script/bridge/host_bridge.h"
#include "sound/sound_manager.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace kx::host {
namespace {

using package::DeleteExtractedFiles;
using package::ExtractPhysicsLibrary;
using package::OpenPackage;
using package::packageNamesOf;
using package::PackageError;
using package::PrepareWorkFolder;
using package::ResourceFile;
using package::RunFolder;
using package::WorkFolder;
using package::WorkFolderError;

constexpr int kExitFailure = 1;
// How long a run may go on after its --timeout before the watchdog ends the process.
constexpr std::chrono::seconds kWatchdogGrace{5};

std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Owns SDL's video subsystem for the length of the run.
class VideoSession {
  public:
    VideoSession() : ok_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~VideoSession() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

class Player {
  public:
    Player(const PlayerOptions& options, const StartupHooks& hooks)
        : options_(options),
          hooks_(hooks),
          packagePath_(options.packagePath.empty() ? ownExecutablePath() : options.packagePath) {}

    int run();

  private:
    bool startUp();
    bool loadPackage(std::string& script);
    bool loadScript(const std::string& bytes);
    void publishScene();
    void installStarter();
    void firstActivation();
    void watchFrames();
    void startTimeout();
    void afterPump();
    void reportEventError(std::exception_ptr error);
    void shutDown();
    void freeSoundManager();
    // The text goes to the log and standard error, the status becomes a failure; WithBox also puts it
    // into an error box in attended runs. `place` ("file:line: " of a script error) goes to the log
    // and standard error only.
    enum class Report { Quietly, WithBox };
    void fail(const std::string& text, Report report = Report::WithBox, const std::string& place = {});

    const PlayerOptions& options_;
    const StartupHooks& hooks_;
    std::string packagePath_;
    PackageNames names_;
    // The run's own folder goes last, with every file the run put into it.
    std::optional<RunFolder> runFolder_;
    std::optional<WorkFolder> folder_;
    core::HandleTable handles_;  // before everything that registers or runs natives
    std::unique_ptr<VideoSession> video_;
    std::unique_ptr<TformGL> form_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<script::TPSExec> engine_;
    std::unique_ptr<MessagePumpHook> hook_;
    std::unique_ptr<TFormFramework> framework_;
    std::unique_ptr<ScriptEvents> events_;
    // After the window, the application and the framework, so it goes before them.
    std::unique_ptr<sound::TSoundManager> sound_;
    std::unique_ptr<script::Registry> registry_;
    std::unique_ptr<script::HostBridge> bridge_;
    std::optional<Package> package_;
    LogFile log_;
    Screenshot screenshot_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;  // --timeout
    bool timedOut_ = false;
    std::jthread watchdog_;  // ends a run that does not stop at the deadline
    long framesPresented_ = 0;
    int exitCode_ = 0;
};

void Player::fail(const std::string& text, Report report, const std::string& place) {
    log_.WRITELN(place + text);
    if (report == Report::WithBox) {
        showErrorBox(text, place);
    } else {
        std::fprintf(stderr, "%sError: %s\n", place.c_str(), text.c_str());
    }
    exitCode_ = kExitFailure;
}

int Player::run() {
    startTimeout();
    try {
        if (!startUp()) {
            freeSoundManager();  // its last settling wait still processes messages
            return exitCode_;
        }
        int code = application_->run();
        shutDown();
        if (exitCode_ == 0) exitCode_ = code;
    } catch (const std::exception& e) {
        // Whatever escaped every handler ends the player with its text, never with an abort.
        fail(e.what());
    }
    return exitCode_;
}

bool Player::startUp() {
    names_ = packageNamesOf(packagePath_);
    // Step 1, the work folder, waits until the package has passed its checks (step 10): a package
    // that cannot run leaves no folder behind.
    video_ = std::make_unique<VideoSession>();  // 2
    if (!video_->ok()) {
        fail(std::string("could not open a window: ") + SDL_GetError());
        return false;
    }
    form_ = std::make_unique<TformGL>();
    connectSubsystemsToContext(form_->hooks());
    try {
        form_->create();
    } catch (const StartupError& e) {
        fail(e.what());
        return false;
    }
    form_->setCaption(names_.baseName);  // 3
    application_ = std::make_unique<Application>(*form_);
    engine_ = std::make_unique<script::TPSExec>();  // 4
    hook_ = std::make_unique<MessagePumpHook>(*application_);
    hook_->install(*engine_);
    framework_ = std::make_unique<TFormFramework>(*application_, *engine_, LogFile{});  // 5
    events_ = std::make_unique<ScriptEvents>(*framework_);
    // The subsystems log through log_, which the command line switches on in step 9.
    const core::Log log([this](std::string_view line) { log_.WRITELN(line); });
    const core::AssetReader assets(
        [this](std::string_view name) { return framework_->RESOURCEFILE(std::string(name)); });
    if (hooks_.createSoundManager)
        sound_ = hooks_.createSoundManager({[this] { application_->processMessages(); }, log, assets});
    application_->afterPump() = [this] { afterPump(); };
    registry_ = std::make_unique<script::Registry>();
    registerSubsystems(*registry_, {log, assets, handles_, sound_.get()});  // 6-8
    bridge_ = std::make_unique<script::HostBridge>(*engine_, *registry_);
    log_ = ReadCommandLine(options_.words, names_);  // 9
    framework_->setLog(log_);
    std::string script;
    if (!loadPackage(script)) return false;  // 10-14
    if (!loadScript(script)) return false;   // 15
    publishScene();                          // 16
    framework_->resetCounters();             // 17
    installStarter();                        // 18
    return true;
}

bool Player::loadPackage(std::string& script) {
    try {
        package_ = OpenPackage(packagePath_);  // 10
        runFolder_.emplace(PrepareWorkFolder(names_.baseName));  // 1
        folder_.emplace(runFolder_->path());
        ExtractPhysicsLibrary(*package_, *folder_);  // 11: another platform's library, never loaded
        if (hooks_.initPhysics && !hooks_.initPhysics(*package_, log_)) {  // 12
            log_.WRITELN("PhysicInitialize failed");
            exitCode_ = kExitFailure;
            return false;
        }
        if (package_->trailer().SceneLength > 0 && hooks_.loadScene) hooks_.loadScene(*package_);  // 13
        script = package_->readScript();                                                           // 14
        package_->close();
    } catch (const PackageError& e) {
        fail(e.what());
        return false;
    } catch (const WorkFolderError& e) {
        fail(e.what());
        return false;
    }
    return true;
}

// A script that does not load ends the player with its error text and a failure status.
bool Player::loadScript(const std::string& bytes) {
    if (engine_->load(bytes)) return true;
    fail(engine_->lastErrorText(), Report::Quietly);
    return false;
}

void Player::publishScene() {
    if (!hooks_.publishScene) return;
    hooks_.publishScene(
        [this](std::string_view name, core::TObject* object) {
            script::setVariableToObject(*engine_, name, object);
        });
}

void Player::installStarter() {
    framework_->resourceResolver() = [this](std::string_view name) {
        return ResourceFile(*package_, *folder_, name, [this] { application_->processMessages(); });
    };
    // The starter runs once: it puts back the handler it replaced before doing anything else.
    std::function<void()> saved = application_->onActivate();
    application_->onActivate() = [this, saved] {
        application_->onActivate() = saved;
        firstActivation();
    };
    application_->onException() = [this](std::exception_ptr error) { reportEventError(error); };
    form_->onClosed() = [this] {
        application_->terminate();
        engine_->stop();
    };
    watchFrames();
}

void Player::watchFrames() {
    if (!options_.screenshotPath.empty()) {
        framework_->beforePresent() = [this] {
            screenshot_.capture(form_->clientWidth(), form_->clientHeight());
        };
    }
    if (options_.frames) {
        framework_->afterPresent() = [this] {
            if (++framesPresented_ >= *options_.frames) engine_->stop();
        };
    }
}

void Player::firstActivation() {
    if (timedOut_) {
        application_->quit(exitCode_);
        return;
    }
    folder_->EnterExtractionFolder(names_.fileName);
    events_->connect();
    if (hooks_.eventsConnected) hooks_.eventsConnected(*engine_);
    if (!engine_->run()) {
        // An error reported as an error: the text, and a failure status for the process.
        fail(engine_->lastErrorText(), Report::WithBox, script::errorPlace(*engine_));
    }
    events_->disconnect();
    if (hooks_.eventsDisconnected) hooks_.eventsDisconnected();
    application_->quit(exitCode_);
}

void Player::freeSoundManager() {
    sound_.reset();  // the pointer is null before the manager goes, so its last pumps skip it
}

// Every pump: the sound manager, and the time limit. At the limit the script is stopped (every
// script pumps while it runs, unless it has switched the per-instruction hook off); a run that
// still has not ended a little later is ended by the watchdog.
void Player::afterPump() {
    if (sound_) sound_->pump();
    if (!deadline_ || timedOut_ || std::chrono::steady_clock::now() < *deadline_) return;
    timedOut_ = true;
    fail("the run took longer than " + formatSeconds(*options_.timeout) + " seconds (--timeout)", Report::Quietly);
    engine_->stop();
    application_->terminate();
}

// An error that escaped an event procedure: its text and its place in the script, as an error of
// the main procedure is reported, into the log and onto standard error; the message loop goes on.
void Player::reportEventError(std::exception_ptr error) {
    std::string place;
    try {
        std::rethrow_exception(error);
    } catch (const script::EPSException& e) {
        if (e.exec() == engine_.get()) place = script::errorPlace(*engine_, e.procNo(), e.position());
    } catch (...) {
    }
    const std::string text = messageOf(error);
    framework_->WRITELN(place + text);
    std::fprintf(stderr, "%sError: %s\n", place.c_str(), text.c_str());
}

void Player::startTimeout() {
    if (!options_.timeout) return;
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(*options_.timeout));
    deadline_ = std::chrono::steady_clock::now() + limit;
    watchdog_ = std::jthread([deadline = *deadline_ + kWatchdogGrace, seconds = *options_.timeout](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        if (wake.wait_until(lock, stop, deadline, [] { return false; })) return;
        if (stop.stop_requested()) return;
        std::fprintf(stderr, "Error: the run took longer than %s seconds (--timeout) and did not stop; ended\n",
                     formatSeconds(seconds).c_str());
        std::_Exit(kExitFailure);
    });
}

void Player::shutDown() {
    freeSoundManager();
    if (hooks_.shutdown) hooks_.shutdown();
    if (!options_.screenshotPath.empty() && !screenshot_.writePng(options_.screenshotPath)) {
        fail(screenshot_.empty() ? "no frame was presented for " + options_.screenshotPath
                                 : "cannot write " + options_.screenshotPath,
             Report::Quietly);
    }
    bridge_.reset();
    engine_.reset();
    form_.reset();
    if (package_ && folder_) DeleteExtractedFiles(*package_, *folder_);
}

}  // namespace

std::string ownExecutablePath() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

int runPlayer(const PlayerOptions& options, const StartupHooks& hooks) {
    Player player(options, hooks);
    return player.run();
}

}  // namespace kx::host
