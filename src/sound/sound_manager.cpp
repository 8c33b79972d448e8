/*
 * Plays the script's primary sound, its table of sound handles and its media track through one
 * audio output. A load opens the output on first use, reads the file through the host, builds a
 * decoder and wraps it in a PositionalSound or gives it to the media track. The host's regular
 * pump call then keeps them going. Several operations end in settle, which lets the host process
 * messages, so script events can re-enter the manager there and its state has to be consistent by
 * then.
 */
#include "sound/sound_manager.h"

#include "sound/levels.h"
#include "sound/sound_data.h"

#include <chrono>
#include <climits>

namespace kx::sound {
namespace {

// Longer names cannot be opened on this system; they are refused as they are, never shortened.
bool nameTooLong(std::string_view name) {
    // PATH_MAX counts the terminating null, so a name of exactly that size is already too long.
    if (name.size() >= PATH_MAX) return true;
    // Both slashes separate components, and each component is measured on its own. For \"ab/c\"
    // the lengths are 2 and 1; start then becomes 5, past the size of 4, and the loop ends. A
    // trailing separator gives an empty last component, which passes.
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (end - start > NAME_MAX) return true;
        start = end + 1;
    }
    return false;
}

bool isMidiFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // The dot counts among the four characters: in \"A.MID\" the size 5 less the dot's index 1 is
    // 4, while \".midi\" gives 5 and is not matched.
    if (dot == std::string_view::npos || name.size() - dot != 4) return false;
    std::string extension(name.substr(dot));
    for (char& c : extension)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return extension == ".MID";
}

}  // namespace

TSoundManager::TSoundManager(SoundHost host) : host_(std::move(host)) {}

TSoundManager::~TSoundManager() {
    // Sounds and media are loaded only once an output is open, so they are released before it.
    handles_.clear();
    primary_.reset();
    media_.unload();
    output_.reset();
    settle();
}

AudioOutput* TSoundManager::output() {
    // The flag is set before the attempt and is not cleared, so a failed open is logged once and
    // later loads fail without trying again.
    if (!outputTried_) {
        outputTried_ = true;
        if (host_.openOutput) output_ = host_.openOutput();
        if (!output_) {
            logWord("SoundInitialize");
            if (host_.diagnostics) host_.diagnostics("no audio output could be opened");
        }
    }
    return output_.get();
}

// Processes messages at least once and goes on until more than a millisecond has passed. Callers
// finish their changes first, because a handler run here may load, free or play sounds.
void TSoundManager::settle() {
    if (!host_.processMessages) return;
    const auto start = std::chrono::steady_clock::now();
    do {
        host_.processMessages();
    } while (std::chrono::steady_clock::now() - start <= std::chrono::milliseconds(1));
}

void TSoundManager::pump() {
    // Until a load has opened the output there is nothing to feed, and pumping does not open it.
    if (!output_) return;
    output_->advanceClock();
    if (primary_) primary_->pump();
    for (const std::unique_ptr<PositionalSound>& sound : handles_) {
        if (sound) sound->pump();
    }
    media_.pump();
}

// ---- loading ------------------------------------------------------------------------------

void TSoundManager::logWord(std::string_view word) {
    if (host_.writeLine) host_.writeLine(word);
}

// The word goes to the host's log line, while the file name and reason go to the separate
// diagnostics callback.
void TSoundManager::fail(std::string_view word, const std::string& fileName, const std::string& reason) {
    logWord(word);
    if (host_.diagnostics) host_.diagnostics("cannot load [" + fileName + "]: " + reason);
}

std::shared_ptr<const std::string> TSoundManager::readSound(const std::string& fileName, std::string& error) {
    if (nameTooLong(fileName)) {
        error = "file name too long";
        return nullptr;
    }
    // An empty file is still a value and goes on to the decoder, which decides about it; a missing
    // optional means the read itself failed.
    std::optional<std::string> bytes = host_.readFile ? host_.readFile(fileName, error) : std::nullopt;
    if (!bytes) return nullptr;
    return std::make_shared<const std::string>(std::move(*bytes));
}

std::unique_ptr<SampleSource> TSoundManager::openDecoder(const std::string& fileName, bool midi, std::string& error) {
    // The output comes first because its sample rate is needed for rendering MIDI, and without one
    // the file is not read at all.
    AudioOutput* out = output();
    if (out == nullptr) {
        error = "no audio output";
        return nullptr;
    }
    std::shared_ptr<const std::string> bytes = readSound(fileName, error);
    if (!bytes) return nullptr;
    return openSoundData(std::move(bytes), midi, {out->sampleRate(), host_.soundfont}, error);
}

std::unique_ptr<PositionalSound> TSoundManager::loadSound(const std::string& fileName, bool midi,
                                                          std::string_view word) {
    std::string error;
    std::unique_ptr<SampleSource> decoder = openDecoder(fileName, midi, error);
    // Both stages write to the same error string, so the report below fits whether the decoder or
    // the sound failed.
    std::unique_ptr<PositionalSound> sound = decoder ? PositionalSound::create(std::move(decoder), error) : nullptr;
    if (!sound) {
        fail(word, fileName, error);
        return nullptr;
    }
    // SOUNDSETVOLUME reaches just the sounds loaded at that moment, so a new one has to pick up
    // the current gain here.
    sound->setGain(masterGain_);
    return sound;
}

// ---- everything at once -------------------------------------------------------------------

void TSoundManager::SOUNDRESET() {
    SOUNDSTOPMEDIA();
    SOUNDFREEPRIMARY();
    // The count is read again on each pass, as SOUNDFREE lets events run and one of them may add a
    // slot. Empty slots are visited too and cost the same wait.
    for (std::int32_t handle = 0; handle < handleCount(); ++handle)
        SOUNDFREE(handle);
}

void TSoundManager::SOUNDSET3DPARAMETERSGLOBAL(float minDistance, float maxDistance) {
    SOUNDSET3DPARAMETERSPRIMARY(minDistance, maxDistance);
    for (std::int32_t handle = 0; handle < handleCount(); ++handle)
        SOUNDSET3DPARAMETERS(handle, minDistance, maxDistance);
}

void TSoundManager::SOUNDSETVOLUME(std::int32_t hundredthsOfDb) {
    // Kept for sounds loaded later as well as applied to the present ones. The media track has its
    // own volume and is left alone.
    masterGain_ = masterGain(hundredthsOfDb);
    if (primary_) primary_->setGain(masterGain_);
    for (const std::unique_ptr<PositionalSound>& sound : handles_) {
        if (sound) sound->setGain(masterGain_);
    }
}

void TSoundManager::SOUNDSETSTEREOCOMPATIBILITY(bool value) {
    // Takes effect at the next position call; positions already set are not worked out again.
    stereoCompatibility_ = value;
}

// ---- the primary sound --------------------------------------------------------------------

void TSoundManager::SOUNDLOADPRIMARY(const std::string& fileName) {
    // The old sound goes before the new one is loaded, so a failed load leaves no primary sound.
    primary_.reset();
    primary_ = loadSound(fileName, isMidiFileName(fileName), "SoundLoadPrimary");
    settle();
}

void TSoundManager::SOUNDPLAYPRIMARY() {
    // Playing with nothing loaded is silently ignored; the log word is written when a loaded sound
    // fails to start.
    if (primary_ && !primary_->play(PositionalSound::Mode::Primary)) logWord("SoundPlayPrimary");
}

void TSoundManager::SOUNDSTOPPRIMARY() {
    if (primary_) primary_->stop();
    settle();
}

void TSoundManager::SOUNDSET3DPARAMETERSPRIMARY(float minDistance, float maxDistance) {
    if (primary_) primary_->setDistances(minDistance, maxDistance);
}

void TSoundManager::SOUNDSETPOSPRIMARY(const math::TVec3f& position) {
    if (primary_) primary_->setPosition(heardPosition(position, stereoCompatibility_));
}

bool TSoundManager::SOUNDISPLAYINGPRIMARY() {
    return primary_ && primary_->playing();
}

void TSoundManager::SOUNDFREEPRIMARY() {
    primary_.reset();
    settle();
}

// ---- sound handles ------------------------------------------------------------------------

PositionalSound* TSoundManager::slot(std::int32_t handle) {
    // Null stands for both an invalid handle and a freed slot, so most handle operations need a
    // single check.
    if (handle < 0 || handle >= handleCount()) return nullptr;
    return handles_[static_cast<std::size_t>(handle)].get();
}

const PositionalSound* TSoundManager::sound(std::int32_t handle) const {
    // The cast only reuses the lookup, which changes nothing, and the result is const again.
    return const_cast<TSoundManager*>(this)->slot(handle);
}

std::int32_t TSoundManager::SOUNDGETHANDLE(const std::string& fileName) {
    // Passing false leaves the choice to the data, so a MIDI file is still recognised by its
    // content.
    std::unique_ptr<PositionalSound> sound = loadSound(fileName, false, "SoundGetHandle");
    if (!sound) return kNoHandle;
    std::int32_t handle = 0;
    // Takes the lowest free slot: with 0, 1 and 2 loaded and 1 freed, the next load answers 1. A
    // handle kept after its sound was freed can thus come to mean another sound.
    while (handle < handleCount() && handles_[static_cast<std::size_t>(handle)])
        ++handle;
    if (handle == handleCount())
        handles_.push_back(std::move(sound));
    else
        handles_[static_cast<std::size_t>(handle)] = std::move(sound);
    // The table holds the sound before events can run in the wait, so a load inside one of them
    // takes another slot.
    settle();
    return handle;
}

void TSoundManager::SOUNDPLAY(std::int32_t handle) {
    if (PositionalSound* sound = slot(handle); sound && !sound->play(PositionalSound::Mode::Secondary))
        logWord("SoundPlay");
}

void TSoundManager::SOUNDSTOP(std::int32_t handle) {
    // Checked apart from slot because an empty slot within the table still waits in settle, while
    // an invalid handle returns at once.
    if (handle < 0 || handle >= handleCount()) return;
    if (PositionalSound* sound = slot(handle)) sound->stop();
    settle();
}

void TSoundManager::SOUNDSET3DPARAMETERS(std::int32_t handle, float minDistance, float maxDistance) {
    if (PositionalSound* sound = slot(handle)) sound->setDistances(minDistance, maxDistance);
}

void TSoundManager::SOUNDSETPOS(std::int32_t handle, const math::TVec3f& position) {
    if (PositionalSound* sound = slot(handle)) sound->setPosition(heardPosition(position, stereoCompatibility_));
}

bool TSoundManager::SOUNDISPLAYING(std::int32_t handle) {
    PositionalSound* sound = slot(handle);
    return sound && sound->playing();
}

void TSoundManager::SOUNDFREE(std::int32_t handle) {
    if (handle < 0 || handle >= handleCount()) return;
    // The slot stays in the table, empty, so the handles of the other sounds keep their meaning.
    handles_[static_cast<std::size_t>(handle)].reset();
    settle();
}

// ---- the media track ----------------------------------------------------------------------

void TSoundManager::SOUNDLOADMEDIA(const std::string& fileName) {
    // Unloading first means a failed load leaves the track empty instead of keeping the previous
    // media.
    media_.unload();
    std::string error;
    std::unique_ptr<SampleSource> decoder = openDecoder(fileName, false, error);
    if (!decoder) {
        fail("SoundLoadMedia", fileName, error);
    } else if (!media_.load(std::move(decoder))) {
        fail("SoundLoadMedia", fileName, "no sound source left");
    }
}

void TSoundManager::SOUNDSETMEDIABALANCE(std::int32_t balance) {
    if (!media_.setBalance(balance)) logWord("SoundSetMediaBalance");
}

void TSoundManager::SOUNDSETMEDIAVOLUME(std::int32_t hundredthsOfDb) {
    if (!media_.setVolume(hundredthsOfDb)) logWord("SoundSetMediaVolume");
}

bool TSoundManager::SOUNDPLAYMEDIA() {
    return media_.play();
}

bool TSoundManager::SOUNDSTOPMEDIA() {
    return media_.stop();
}

bool TSoundManager::SOUNDPAUSEMEDIA() {
    return media_.pause();
}

bool TSoundManager::SOUNDISPLAYINGMEDIA() {
    return media_.playing();
}

}  // namespace kx::sound
