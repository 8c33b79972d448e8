// Sound file bytes through the decoders the sound manager uses: MIDI by its header (checked, then
// synthesized), everything else through libsndfile. Every input is decoded for at most two
// seconds, mixed down for a positional sound and turned into 16-bit samples.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/midi_source.h"
#include "sound/pcm.h"
#include "sound/sound_data.h"

// libvorbis keeps a block of a damaged stream that libsndfile cannot hand back; it is theirs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kRate = 22050;
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::unique_ptr<kx::sound::SampleSource> source =
        kx::sound::openSoundData(bytes, false, {kRate, kx::sound::soundfontPath()}, error);
    if (!source) return 0;
    const auto channels = static_cast<std::size_t>(source->channels());
    std::vector<float> block(1024 * channels), mono;
    const std::size_t limit = static_cast<std::size_t>(2 * std::max(source->sampleRate(), 1));
    for (std::size_t total = 0; total < limit;) {
        const std::size_t frames = source->read(block);
        if (frames == 0) break;
        total += frames;
        mono.clear();
        kx::sound::mixdown(std::span<const float>(block).first(frames * channels), source->channels(), 1,
                           mono);
        kx::sound::toPcm16(mono);
    }
    source->rewind();
    source->read(block);
    return 0;
}
