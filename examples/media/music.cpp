// Eight bars in C major at 112 beats per minute: a melody on a vibraphone over a bass line and
// chords on a soft piano. The script restarts it when it ends, so the last bar leads into the first.
#include "music.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace kx::examples {
namespace {

constexpr int kTicksPerBeat = 480;

struct Note {
    int beat8;    // start, in eighth notes from the start of the piece
    int length8;  // length in eighth notes
    int channel;
    int key;
    int velocity;
};

struct Event {
    int tick;
    std::vector<std::uint8_t> bytes;
};

void putVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t buffer[5];
    int n = 0;
    buffer[n++] = v & 0x7F;
    while ((v >>= 7) != 0) buffer[n++] = static_cast<std::uint8_t>((v & 0x7F) | 0x80);
    while (n > 0) out.push_back(buffer[--n]);
}

std::vector<Note> tune() {
    std::vector<Note> notes;
    // Chord roots per bar: C, A minor, F, G, C, A minor, D minor, G.
    const int roots[8] = {48, 45, 41, 43, 48, 45, 38, 43};
    const int thirds[8] = {4, 3, 4, 4, 4, 3, 3, 4};
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 8;
        const int root = roots[bar];
        notes.push_back({at, 3, 1, root - 12, 90});
        notes.push_back({at + 4, 3, 1, root - 5, 80});
        for (int offset : {12, 12 + thirds[bar], 19}) notes.push_back({at, 8, 2, root + offset, 48});
    }
    // The melody: key offsets from middle C per eighth note, -1 holds the previous note.
    const int melody[64] = {
        7, -1, 4, 7, 12, -1, 11, 9,   9, -1, 12, 9, 7, -1, 4, -1,  5, -1, 9, 12, 14, -1, 12, 9,
        7, -1, 11, 14, 14, 12, 11, -1, 16, -1, 12, 16, 19, -1, 17, 16, 16, -1, 12, 9, 12, -1, 16, -1,
        14, -1, 17, 14, 12, -1, 9, 5, 7, -1, 11, 14, 12, -1, -1, -1};
    for (int i = 0; i < 64;) {
        int length = 1;
        while (i + length < 64 && melody[i + length] == -1) ++length;
        notes.push_back({i, length, 0, 60 + melody[i], 100});
        i += length;
    }
    return notes;
}

std::vector<std::uint8_t> track() {
    std::vector<Event> events;
    events.push_back({0, {0xFF, 0x51, 0x03, 0x08, 0x2E, 0xD4}});  // 535,764 us per beat: 112 bpm
    events.push_back({0, {0xC0, 11}});                            // vibraphone
    events.push_back({0, {0xC1, 32}});                            // acoustic bass
    events.push_back({0, {0xC2, 4}});                             // electric piano
    events.push_back({0, {0xB2, 7, 70}});                         // chords a little quieter
    for (const Note& n : tune()) {
        const int on = n.beat8 * kTicksPerBeat / 2;
        const int off = on + n.length8 * kTicksPerBeat / 2 - 20;
        events.push_back({on, {static_cast<std::uint8_t>(0x90 | n.channel), static_cast<std::uint8_t>(n.key),
                               static_cast<std::uint8_t>(n.velocity)}});
        events.push_back({off, {static_cast<std::uint8_t>(0x80 | n.channel), static_cast<std::uint8_t>(n.key), 0}});
    }
    // Note-offs sort before note-ons of the same tick, so a repeated key is not cut short.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return (a.bytes[0] & 0xF0) == 0x80 && (b.bytes[0] & 0xF0) != 0x80;
    });
    std::vector<std::uint8_t> data;
    int last = 0;
    for (const Event& e : events) {
        putVarLen(data, static_cast<std::uint32_t>(e.tick - last));
        data.insert(data.end(), e.bytes.begin(), e.bytes.end());
        last = e.tick;
    }
    putVarLen(data, static_cast<std::uint32_t>(64 * kTicksPerBeat / 2 - last));
    data.insert(data.end(), {0xFF, 0x2F, 0x00});  // end of track at the end of bar 8
    return data;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

bool writeMusic(const std::string& folder, std::string& error) {
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                                      static_cast<std::uint8_t>(kTicksPerBeat >> 8),
                                      static_cast<std::uint8_t>(kTicksPerBeat & 0xFF)};
    const std::vector<std::uint8_t> data = track();
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put32(file, static_cast<std::uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    const std::string path = folder + "/tune.mid";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (out) return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace kx::examples
