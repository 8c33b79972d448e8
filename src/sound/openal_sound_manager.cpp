/*
 * Carries out the script's sound commands on three kinds of sound: one primary sound, a table of
 * handles and one media track. Every load goes through openDecoder(), which opens the output on
 * demand, reads the file and picks a decoder; primary and handle sounds then become a
 * PositionalSound, while the media track takes the decoder itself. settle() may run script events
 * that call back into this object, so the members must be consistent before it is called. pump()
 * has to be called regularly to keep streamed sounds supplied.
 */
#include "sound/openal_sound_manager.h"

#include "sound/levels.h"
#include "sound/sound_data.h"

#include <chrono>
#include <climits>

namespace kx::sound {
namespace {

// Longer names cannot be opened on this system; they are refused as they are, never shortened.
bool nameTooLong(std::string_view name) {
    // PATH_MAX counts the terminating zero and NAME_MAX does not, hence >= here and > for each
    // part below.
    if (name.size() >= PATH_MAX) return true;
    // Both kinds of slash separate parts. After the last part start becomes size + 1, which ends
    // the loop; an empty name passes as one empty part.
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (end - start > NAME_MAX) return true;
        start = end + 1;
    }
    return false;
}

// Only a last extension of exactly three letters counts, in either case: "song.mid" has 8 - 4 = 4
// characters from the dot on, "song.midi" has 5 and is refused.
bool isMidiFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot != 4) return false;
    std::string extension(name.substr(dot));
    for (char& c : extension)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return extension == ".MID";
}

}  // namespace

OpenALSoundManager::OpenALSoundManager(SoundHost host) : host_(std::move(host)) {}

// The sounds go before the output, whose context they need. The wait comes last, when no sound is
// left; outputTried_ stays true, so a load run by an event in that wait finds no output and does
// not open a new one.
OpenALSoundManager::~OpenALSoundManager() {
    handles_.clear();
    primary_.reset();
    media_.unload();
    output_.reset();
    settle();
}

AudioOutput* OpenALSoundManager::output() {
    // The output is tried only once. After a failure later calls answer null at once, and the
    // reason is not logged again.
    if (!outputTried_) {
        outputTried_ = true;
        if (host_.openOutput) output_ = host_.openOutput();
        if (!output_) {
            logWord("SoundInitialize");
            host_.log.tagged("Sound", "no audio output could be opened");
        }
    }
    return output_.get();
}

// Messages are processed at least once, even if that alone takes longer than the millisecond.
// Callers should not keep pointers or references to sounds across this call, since an event may
// free or replace them.
void OpenALSoundManager::settle() {
    if (!host_.processMessages) return;
    const auto start = std::chrono::steady_clock::now();
    do {
        host_.processMessages();
    } while (std::chrono::steady_clock::now() - start <= std::chrono::milliseconds(1));
}

void OpenALSoundManager::pump() {
    // Tests the member instead of calling output(), so that pumping never opens the audio system.
    if (!output_) return;
    output_->advanceClock();
    if (primary_) primary_->pump();
    for (const std::unique_ptr<PositionalSound>& sound : handles_) {
        if (sound) sound->pump();
    }
    media_.pump();
}

// ---- loading ------------------------------------------------------------------------------

void OpenALSoundManager::logWord(std::string_view word) {
    host_.log.line(word);
}

void OpenALSoundManager::fail(std::string_view word, const std::string& fileName, const std::string& reason) {
    logWord(word);
    host_.log.tagged("Sound", "cannot load [" + fileName + "]: " + reason);
}

std::shared_ptr<const std::string> OpenALSoundManager::readSound(const std::string& fileName,
                                                                 std::string& error) {
    if (nameTooLong(fileName)) {
        error = "file name too long";
        return nullptr;
    }
    std::optional<std::string> bytes = host_.assets.read(fileName, error);
    if (!bytes) return nullptr;
    // The bytes are shared and constant, so a decoder such as MidiSource can hold on to them for
    // as long as it plays.
    return std::make_shared<const std::string>(std::move(*bytes));
}

std::unique_ptr<SampleSource> OpenALSoundManager::openDecoder(const std::string& fileName, bool midi,
                                                              std::string& error) {
    // The output comes first because a synthesized sound is rendered at its sample rate; without
    // an output the file is not even read.
    AudioOutput* out = output();
    if (out == nullptr) {
        error = "no audio output";
        return nullptr;
    }
    std::shared_ptr<const std::string> bytes = readSound(fileName, error);
    if (!bytes) return nullptr;
    return openSoundData(std::move(bytes), midi, {out->sampleRate(), host_.soundfont}, error);
}

std::unique_ptr<PositionalSound> OpenALSoundManager::loadSound(const std::string& fileName, bool midi,
                                                               std::string_view word) {
    std::string error;
    std::unique_ptr<SampleSource> decoder = openDecoder(fileName, midi, error);
    // Whichever step fails, decoding or creating, leaves its reason in error for the one log entry
    // below.
    std::unique_ptr<PositionalSound> sound =
        decoder ? PositionalSound::create(std::move(decoder), error) : nullptr;
    if (!sound) {
        fail(word, fileName, error);
        return nullptr;
    }
    // A new sound starts at gain 1, so the master volume set earlier has to be applied here.
    sound->setGain(masterGain_);
    return sound;
}

// ---- everything at once -------------------------------------------------------------------

void OpenALSoundManager::SOUNDRESET() {
    SOUNDSTOPMEDIA();
    SOUNDFREEPRIMARY();
    // handleCount() is asked again on each pass, because SOUNDFREE() waits and an event in the
    // wait may add a slot. The table keeps its length, and the media track is stopped but stays
    // loaded.
    for (std::int32_t handle = 0; handle < handleCount(); ++handle)
        SOUNDFREE(handle);
}

// Reaches only the sounds loaded at this moment. The distances are not remembered, so later loads
// start with the defaults of Placement.
void OpenALSoundManager::SOUNDSET3DPARAMETERSGLOBAL(float minDistance, float maxDistance) {
    SOUNDSET3DPARAMETERSPRIMARY(minDistance, maxDistance);
    for (std::int32_t handle = 0; handle < handleCount(); ++handle)
        SOUNDSET3DPARAMETERS(handle, minDistance, maxDistance);
}

void OpenALSoundManager::SOUNDSETVOLUME(std::int32_t hundredthsOfDb) {
    // The gain is kept for sounds loaded later as well as applied to the present ones. The media
    // track has its own volume and is not touched.
    masterGain_ = masterGain(hundredthsOfDb);
    if (primary_) primary_->setGain(masterGain_);
    for (const std::unique_ptr<PositionalSound>& sound : handles_) {
        if (sound) sound->setGain(masterGain_);
    }
}

void OpenALSoundManager::SOUNDSETSTEREOCOMPATIBILITY(bool value) {
    // Takes effect with the next position set; sounds already placed stay where they are.
    stereoCompatibility_ = value;
}

// ---- the primary sound --------------------------------------------------------------------

void OpenALSoundManager::SOUNDLOADPRIMARY(const std::string& fileName) {
    // The old sound goes first, so a failed load leaves no primary sound. This is the only load
    // that takes the midi flag from the file name; handles and media pass false.
    primary_.reset();
    primary_ = loadSound(fileName, isMidiFileName(fileName), "SoundLoadPrimary");
    settle();
}

void OpenALSoundManager::SOUNDPLAYPRIMARY() {
    // Without a primary sound the call does nothing and logs nothing; the word is written only
    // when an existing sound fails to start.
    if (primary_ && !primary_->play(PositionalSound::Mode::Primary)) logWord("SoundPlayPrimary");
}

void OpenALSoundManager::SOUNDSTOPPRIMARY() {
    if (primary_) primary_->stop();
    settle();
}

void OpenALSoundManager::SOUNDSET3DPARAMETERSPRIMARY(float minDistance, float maxDistance) {
    if (primary_) primary_->setDistances(minDistance, maxDistance);
}

void OpenALSoundManager::SOUNDSETPOSPRIMARY(const math::TVec3f& position) {
    if (primary_) primary_->setPosition(heardPosition(position, stereoCompatibility_));
}

bool OpenALSoundManager::SOUNDISPLAYINGPRIMARY() {
    return primary_ && primary_->playing();
}

void OpenALSoundManager::SOUNDFREEPRIMARY() {
    primary_.reset();
    settle();
}

// ---- sound handles ------------------------------------------------------------------------

PositionalSound* OpenALSoundManager::slot(std::int32_t handle) {
    if (handle < 0 || handle >= handleCount()) return nullptr;
    return handles_[static_cast<std::size_t>(handle)].get();
}

const PositionalSound* OpenALSoundManager::sound(std::int32_t handle) const {
    // The cast lets this share the range check of slot(), which changes nothing itself.
    return const_cast<OpenALSoundManager*>(this)->slot(handle);
}

std::int32_t OpenALSoundManager::SOUNDGETHANDLE(const std::string& fileName) {
    std::unique_ptr<PositionalSound> sound = loadSound(fileName, false, "SoundGetHandle");
    if (!sound) return kNoHandle;
    // With slots used, free, used the new sound gets handle 1; with all three used it is appended
    // as handle 3. The search comes after the load, and a failed load leaves the table alone.
    std::int32_t handle = 0;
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

void OpenALSoundManager::SOUNDPLAY(std::int32_t handle) {
    if (PositionalSound* sound = slot(handle); sound && !sound->play(PositionalSound::Mode::Secondary))
        logWord("SoundPlay");
}

void OpenALSoundManager::SOUNDSTOP(std::int32_t handle) {
    // A handle outside the table returns without the wait, while a freed slot inside it still
    // waits.
    if (handle < 0 || handle >= handleCount()) return;
    if (PositionalSound* sound = slot(handle)) sound->stop();
    settle();
}

void OpenALSoundManager::SOUNDSET3DPARAMETERS(std::int32_t handle, float minDistance, float maxDistance) {
    if (PositionalSound* sound = slot(handle)) sound->setDistances(minDistance, maxDistance);
}

void OpenALSoundManager::SOUNDSETPOS(std::int32_t handle, const math::TVec3f& position) {
    if (PositionalSound* sound = slot(handle))
        sound->setPosition(heardPosition(position, stereoCompatibility_));
}

bool OpenALSoundManager::SOUNDISPLAYING(std::int32_t handle) {
    PositionalSound* sound = slot(handle);
    return sound && sound->playing();
}

void OpenALSoundManager::SOUNDFREE(std::int32_t handle) {
    if (handle < 0 || handle >= handleCount()) return;
    // Only the slot is emptied; removing it from the vector would shift the handles after it.
    handles_[static_cast<std::size_t>(handle)].reset();
    settle();
}

// ---- the media track ----------------------------------------------------------------------

void OpenALSoundManager::SOUNDLOADMEDIA(const std::string& fileName) {
    // The old track ends even if the new one cannot be loaded; play, pause and stop then answer
    // false.
    media_.unload();
    std::string error;
    std::unique_ptr<SampleSource> decoder = openDecoder(fileName, false, error);
    if (!decoder) {
        fail("SoundLoadMedia", fileName, error);
    } else if (!media_.load(std::move(decoder))) {
        // load() answers only true or false, so the reason is supplied here.
        fail("SoundLoadMedia", fileName, "no sound source left");
    }
}

void OpenALSoundManager::SOUNDSETMEDIABALANCE(std::int32_t balance) {
    if (!media_.setBalance(balance)) logWord("SoundSetMediaBalance");
}

void OpenALSoundManager::SOUNDSETMEDIAVOLUME(std::int32_t hundredthsOfDb) {
    if (!media_.setVolume(hundredthsOfDb)) logWord("SoundSetMediaVolume");
}

bool OpenALSoundManager::SOUNDPLAYMEDIA() {
    // Failure is reported through the answer alone; unlike the two setters above, the media play,
    // stop and pause calls log nothing.
    return media_.play();
}

bool OpenALSoundManager::SOUNDSTOPMEDIA() {
    return media_.stop();
}

bool OpenALSoundManager::SOUNDPAUSEMEDIA() {
    return media_.pause();
}

bool OpenALSoundManager::SOUNDISPLAYINGMEDIA() {
    return media_.playing();
}

}  // namespace kx::sound
