/*
 * Turns a song's JSON text into one block of samples that repeats without a break. Instruments are
 * read first, because every track looks up its voice by name. Each track then steps its notes
 * across the whole song and adds them to one shared buffer, which may grow past the loop's end.
 * That overhang is folded onto the start before the volume and peak limit are applied. A failed
 * check returns early with ok still false and error set.
 */
#include "tools/lib/Music.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

using nlohmann::json;

namespace qm::tools {

// Goes by way of the MIDI note number: "A4" gives 12 * 5 + 9 = 69 and so 440 Hz, "C#3" gives 12 *
// 4 + 1 = 49 and about 138.6 Hz.
double NoteFrequency(const std::string& name) {
    if (name.size() < 2) return 0;
    // Semitones above C, so A and B are the highest: the octave number changes at C, not at A.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') return 0;
    int semi = base[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semi;
        ++i;
    } else if (name[i] == 'b') {
        // May go below zero, which is fine: "Cb4" becomes 59, the same note as "B3".
        --semi;
        ++i;
    }
    // An octave is required, so "A#" alone is not a note.
    if (i >= name.size()) return 0;
    int octave = 0;
    bool neg = false;
    if (name[i] == '-') {
        neg = true;
        ++i;
    }
    if (i >= name.size()) return 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        octave = octave * 10 + (name[i] - '0');
    }
    if (neg) octave = -octave;
    const int midi = 12 * (octave + 1) + semi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

namespace {

struct Instrument {
    Voice voice;
    bool fixed = false;  // percussion: the envelope is the instrument's, whatever the note length
    double gate = 0.92;  // share of the note length held before release
};

// Bar lines are dropped only when they stand alone between spaces; they take up no step.
std::vector<std::string> Tokens(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string t;
    while (in >> t)
        if (t != "|") out.push_back(t);
    return out;
}

}  // namespace

MusicResult RenderMusicJson(const std::string& text) {
    MusicResult r;
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        r.error = "not a JSON object";
        return r;
    }
    const double tempo = j.value("tempo", 100.0);
    const int beatsPerBar = j.value("beats_per_bar", 4);
    const int bars = j.value("bars", 8);
    if (!(tempo >= 30 && tempo <= 300) || beatsPerBar < 1 || bars < 1) {
        r.error = "tempo must be 30..300, beats_per_bar and bars at least 1";
        return r;
    }
    const double secPerBeat = 60.0 / tempo;
    const double songBeats = static_cast<double>(bars) * beatsPerBar;
    r.seconds = songBeats * secPerBeat;
    const size_t loopLen = static_cast<size_t>(std::llround(r.seconds * kSampleRate));

    std::map<std::string, Instrument> instruments;
    if (!j.contains("instruments") || !j["instruments"].is_object()) {
        r.error = "\"instruments\" must be an object of voices";
        return r;
    }
    for (const auto& [name, jv] : j["instruments"].items()) {
        Instrument ins;
        std::string err;
        if (!ParseVoiceJson(jv.dump(), ins.voice, err)) {
            r.error = "instrument \"" + name + "\": " + err;
            return r;
        }
        ins.fixed = jv.value("fixed", false);
        ins.gate = jv.value("gate", 0.92);
        instruments[name] = ins;
    }
    if (!j.contains("tracks") || !j["tracks"].is_array()) {
        r.error = "\"tracks\" must be a list";
        return r;
    }
    std::vector<float> buf(loopLen, 0.0f);
    int ti = 0;
    for (const auto& tr : j["tracks"]) {
        const std::string where = "track " + std::to_string(ti++);
        const std::string insName = tr.value("instrument", "");
        auto it = instruments.find(insName);
        if (it == instruments.end()) {
            r.error = where + ": unknown instrument \"" + insName + "\"";
            return r;
        }
        const Instrument& ins = it->second;
        // The track's own step wins, then the song's, then half a beat.
        const double step = tr.value("step", j.value("step", 0.5));
        const double trackVol = tr.value("volume", 1.0);
        const double startBeat = tr.value("start", 0.0);
        if (!(step > 0)) {
            r.error = where + ": step must be positive";
            return r;
        }
        const auto tokens = Tokens(tr.value("notes", ""));
        if (tokens.empty()) continue;
        // The pattern repeats until the song is full, so drum tracks can be one bar long. A track that
        // starts late wraps round the loop's end, so a phrase that begins in bar 3 still ends, in bar 2
        // of the next repeat, and nothing falls silent at every repeat.
        const size_t stepsInSong = static_cast<size_t>(std::floor(songBeats / step + 1e-9));
        // The 1e-9 above keeps the last step when rounding leaves the quotient just under a whole
        // number.
        for (size_t k = 0; k < stepsInSong; ++k) {
            const std::string& tok = tokens[k % tokens.size()];
            if (tok == "-" || tok == ".") continue;
            // Counts the dashes after the note, so "C4 - - ." holds for three steps. The index
            // wraps with the pattern, so a dash at its start prolongs the last note of the
            // previous round, but no note is held past the song's last step.
            size_t hold = 1;
            while (k + hold < stepsInSong && tokens[(k + hold) % tokens.size()] == "-") ++hold;
            std::vector<double> freqs;
            std::stringstream parts(tok);
            std::string p;
            while (std::getline(parts, p, '+')) {
                // An "x" plays the voice at its own pitch. An empty part, as in "C4++E4", gives 0
                // and is reported as a bad note.
                double f = p == "x" ? ins.voice.freq : NoteFrequency(p);
                if (f <= 0) {
                    r.error = where + ": bad note \"" + p + "\"";
                    return r;
                }
                freqs.push_back(f);
            }
            const double noteSec = static_cast<double>(hold) * step * secPerBeat;
            Voice v = ins.voice;
            v.volume *= trackVol;
            v.delay = 0;
            // Attack and decay count towards the held time: a 0.6 s note with gate 0.92, attack
            // 0.01 and decay 0.1 sustains for 0.442 s. A note too short for both gets no sustain.
            if (!ins.fixed) v.sustain = std::max(0.0, noteSec * ins.gate - v.attack - v.decay);
            const double beat = std::fmod(startBeat + static_cast<double>(k) * step, songBeats);
            // Rounding can lift a beat just before the end to loopLen itself; the modulo sends it
            // to sample 0.
            const size_t at = static_cast<size_t>(std::llround(beat * secPerBeat * kSampleRate)) % loopLen;
            for (double f : freqs) RenderVoice(v, buf, at, f / ins.voice.freq);
        }
    }
    // Fold whatever rings past the end back onto the start: the loop point is then inaudible.
    for (size_t i = loopLen; i < buf.size(); ++i) buf[i % loopLen] += buf[i];
    // Cut only after folding, or the tails would be lost.
    buf.resize(loopLen);
    const double master = j.value("volume", 0.8);
    for (float& s : buf) s = static_cast<float>(s * master);
    // Comes last because folded tails and the volume both change the peaks.
    LimitPeak(buf, 0.95);
    r.samples = std::move(buf);
    r.ok = true;
    return r;
}

}  // namespace qm::tools
