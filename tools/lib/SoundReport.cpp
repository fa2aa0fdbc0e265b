/*
 * Renders the clips named in the sound table, measures them as they would be played, and gathers
 * the figures into one report that can be printed as text. Clip names are first resolved to
 * parameter files, which are then rendered and mastered. A second pass compares the fingerprints
 * of the clips, and a third sums up levels, DC, phone loss and distances. Problems with single
 * clips are collected as errors while the work goes on; only a missing or malformed sound table
 * ends it early.
 */
#include "tools/lib/SoundReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/lib/Analysis.h"
#include "tools/lib/Music.h"
#include "tools/lib/Synth.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qm::tools {
namespace {

// Returns false only when the file cannot be opened, and then leaves out unchanged. An empty file
// counts as read.
bool ReadText(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. The
// inert impact does not share the prefix and is named separately.
bool IsDamageImpact(const std::string& name) {
    return name.rfind("BallImpact", 0) == 0 || name == "BallInertImpact";
}

// Turns a volume factor into decibels to add to a level: 0.5 gives about -6. Zero and below have
// no logarithm and give -70.
double Db(double factor) { return factor > 0 ? 20.0 * std::log10(factor) : -70.0; }

}  // namespace

// A clip name may carry a take number: "Hit_3" means take 2, counted from 0, of Hit.json. A name
// without such an ending is take 0 of its own file.
bool ResolveClip(const std::string& contentDir, const std::string& clip, ClipSource& out) {
    const fs::path p(clip);
    const std::string folder = p.parent_path().string();
    std::string stem = p.stem().string();
    int take = 0;
    const auto us = stem.rfind('_');
    // Accepts just one digit from 2 to 4 at the very end, so "Hit_12" is taken as a whole name.
    if (us != std::string::npos && us + 2 == stem.size() && stem[us + 1] >= '2' && stem[us + 1] <= '4') {
        const fs::path base = fs::path(contentDir) / folder / (stem.substr(0, us) + ".json");
        // The ending is read as a take only if the base file exists; otherwise "Hit_3" is looked
        // up as Hit_3.json.
        if (fs::exists(base)) {
            take = stem[us + 1] - '1';
            stem = stem.substr(0, us);
        }
    }
    const fs::path file = fs::path(contentDir) / folder / (stem + ".json");
    if (!fs::exists(file)) return false;
    out = {file.string(), take};
    return true;
}

// Renders one take and then masters it in place. If mastering fails, out already holds the
// unmastered sound, so callers must look at the return value.
bool RenderSoundFile(const std::string& paramFile, int take, const MasterSettings& m, std::vector<float>& out,
                     std::string& error) {
    std::string text;
    if (!ReadText(paramFile, text)) {
        error = paramFile + ": cannot read";
        return false;
    }
    const auto p = ParseSoundJson(text);
    if (!p.ok) {
        error = paramFile + ": " + p.error;
        return false;
    }
    // Takes count from 0, so take 2 needs at least three variants; the message adds 1 to match the
    // clip names.
    if (take >= p.params.variants) {
        error = fmt::format("{}: has no take {}", paramFile, take + 1);
        return false;
    }
    out = RenderSound(Variant(p.params, take));
    // Without a category there is no target level, so the sound is returned as rendered.
    if (p.params.category.empty()) return true;
    const auto r = MasterSound(out, p.params.category, m);
    if (!r.ok) error = paramFile + ": " + r.error;
    return r.ok;
}

bool RenderMusicFile(const std::string& paramFile, const MasterSettings& m, std::vector<float>& out,
                     std::string& error) {
    std::string text;
    if (!ReadText(paramFile, text)) {
        error = paramFile + ": cannot read";
        return false;
    }
    auto r = RenderMusicJson(text);
    if (!r.ok) {
        error = paramFile + ": " + r.error;
        return false;
    }
    out = std::move(r.samples);
    // Mastering is optional here: without a "music" target the loop stays as the song file made
    // it.
    if (auto t = m.targets.find("music"); t != m.targets.end()) MasterLoop(out, t->second, m);
    return true;
}

SoundReport BuildSoundReport(const std::string& contentDir) {
    SoundReport rep;
    std::string text;
    const std::string tablePath = contentDir + "/sounds/sounds.json";
    if (!ReadText(tablePath, text)) {
        rep.errors.push_back(tablePath + ": cannot read");
        return rep;
    }
    const json table = json::parse(text, nullptr, false);
    if (table.is_discarded() || !table.is_object() || !table.contains("Sounds") ||
        !table["Sounds"].is_array()) {
        rep.errors.push_back(tablePath + ": not a sound table");
        return rep;
    }
    // With no mastering file the defaults apply. Their target list is empty, so every sound that
    // names a category then fails as unknown.
    MasterSettings master;
    std::string err;
    if (ReadText(contentDir + "/sounds/mastering.json", text) && !ParseMasterJson(text, master, err))
        rep.errors.push_back("sounds/mastering.json: " + err);

    // Runs parallel to rep.clips: both grow together at the end of the clip loop, and the
    // distances below use one index for both.
    std::vector<Fingerprint> prints;
    std::map<std::string, std::vector<float>> rendered;  // by clip, shared by sounds that use one clip
    for (const auto& s : table["Sounds"]) {
        if (!s.is_object() || !s.contains("Name") || !s["Name"].is_string()) continue;
        const std::string name = s["Name"].get<std::string>();
        const double volume =
            s.contains("Volume") && s["Volume"].is_number() ? s["Volume"].get<double>() : 1.0;
        std::vector<std::string> clips;
        if (s.contains("RandomAudios") && s["RandomAudios"].is_array())
            for (const auto& c : s["RandomAudios"])
                if (c.is_string()) clips.push_back(c.get<std::string>());
        // The single clip is a fallback, used only when the random list gave no names.
        if (clips.empty() && s.contains("Audio") && s["Audio"].is_string())
            clips.push_back(s["Audio"].get<std::string>());
        for (const auto& clip : clips) {
            ClipSource src;
            if (!ResolveClip(contentDir, clip, src)) {
                rep.errors.push_back(fmt::format("{}: clip {} has no parameter file", name, clip));
                continue;
            }
            auto it = rendered.find(clip);
            // Failed renders are not stored, so a broken clip is tried and reported again for each
            // sound that uses it.
            if (it == rendered.end()) {
                std::vector<float> samples;
                if (!RenderSoundFile(src.paramFile, src.take, master, samples, err)) {
                    rep.errors.push_back(err);
                    continue;
                }
                it = rendered.emplace(clip, std::move(samples)).first;
            }
            const auto& x = it->second;
            ClipReport c;
            c.name = name;
            c.clip = clip;
            // The volume is added in decibels instead of scaling the samples, because sounds with
            // other volumes may share them. It cancels out of the phone loss below.
            c.playedLufs = PlayedLevel(x) + Db(volume);
            c.phoneLufs = PlayedLevel(PhoneSpeaker(x)) + Db(volume);
            c.phoneLossDb = c.playedLufs - c.phoneLufs;
            c.dc = DcOffset(x);
            rep.clips.push_back(c);
            prints.push_back(FingerprintOf(x));
        }
    }
    const double musicVolume = table.contains("MusicVolume") && table["MusicVolume"].is_number()
                                   ? table["MusicVolume"].get<double>()
                                   : 1.0;
    if (table.contains("MusicList") && table["MusicList"].is_array()) {
        for (const auto& m : table["MusicList"]) {
            if (!m.is_string()) continue;
            ClipSource src;
            std::vector<float> samples;
            // The order matters: rendering needs the path that ResolveClip fills in.
            if (!ResolveClip(contentDir, m.get<std::string>(), src) ||
                !RenderMusicFile(src.paramFile, master, samples, err)) {
                rep.errors.push_back(m.get<std::string>() + ": cannot render");
                continue;
            }
            // The loudest stretch of the loop: what a player hears over the effects at that moment.
            rep.music.emplace_back(m.get<std::string>(), PlayedLevel(samples, 3.0) + Db(musicVolume));
        }
    }

    // Nearest neighbours, and the farthest take of the same sound.
    for (size_t i = 0; i < rep.clips.size(); ++i) {
        // Stays at 1e9 when no sound of another name exists.
        double best = 1e9;
        for (size_t j = 0; j < rep.clips.size(); ++j) {
            if (i == j) continue;
            const double d = Distance(prints[i], prints[j]);
            // Clips of the same sound are never its neighbours. They count towards its own spread
            // instead, unless the same clip is simply listed twice.
            if (rep.clips[j].name == rep.clips[i].name) {
                if (rep.clips[j].clip != rep.clips[i].clip)
                    rep.clips[i].ownVariantDistance = std::max(rep.clips[i].ownVariantDistance, d);
                continue;
            }
            if (d < best) {
                best = d;
                rep.clips[i].nearest = rep.clips[j].name;
            }
        }
        rep.clips[i].nearestDistance = best;
    }

    std::vector<double> levels, impacts;
    // Stays at 1e9 unless two damage impacts with different names are found.
    rep.nearestImpactPair = 1e9;
    for (size_t i = 0; i < rep.clips.size(); ++i) {
        const auto& c = rep.clips[i];
        levels.push_back(c.playedLufs);
        rep.maxDc = std::max(rep.maxDc, std::abs(c.dc));
        rep.maxPhoneLossDb = std::max(rep.maxPhoneLossDb, c.phoneLossDb);
        // A wider group than IsDamageImpact: character sounds and names with "Impact" or "Hit" in
        // them also count towards the median level.
        if (c.name.rfind("BallImpact", 0) == 0 || c.name.rfind("Character", 0) == 0 ||
            c.name == "BallInertImpact" || c.name.find("Impact") != std::string::npos ||
            c.name.find("Hit") != std::string::npos)
            impacts.push_back(c.playedLufs);
        // What follows compares damage impacts only: how far takes of one kind drift apart against
        // how close two kinds come.
        if (!IsDamageImpact(c.name)) continue;
        rep.farthestImpactVariants = std::max(rep.farthestImpactVariants, c.ownVariantDistance);
        // Starting after i measures each pair once.
        for (size_t j = i + 1; j < rep.clips.size(); ++j) {
            if (!IsDamageImpact(rep.clips[j].name) || rep.clips[j].name == c.name) continue;
            const double d = Distance(prints[i], prints[j]);
            if (d < rep.nearestImpactPair) {
                rep.nearestImpactPair = d;
                rep.nearestImpactPairNames = c.name + " / " + rep.clips[j].name;
            }
        }
    }
    if (!levels.empty()) {
        const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
        rep.levelSpreadDb = *hi - *lo;
    }
    if (!impacts.empty()) {
        std::sort(impacts.begin(), impacts.end());
        // With an even count this is the louder of the middle two, not their mean: of four levels,
        // the third.
        rep.medianImpactLufs = impacts[impacts.size() / 2];
    }
    // Also the value reported when there is no music.
    rep.loudestMusicLufs = -70;
    for (const auto& [clip, lufs] : rep.music) rep.loudestMusicLufs = std::max(rep.loudestMusicLufs, lufs);
    // One error is enough to clear ok, though the figures for the other clips are still filled in.
    rep.ok = rep.errors.empty();
    return rep;
}

std::string FormatSoundReport(const SoundReport& r) {
    std::string out;
    // The widths must match those of the row format below, or the columns no longer line up.
    out += fmt::format("{:<22} {:<36} {:>7} {:>7} {:>6} {:>7}  {}\n", "sound", "clip", "played", "phone",
                       "loss", "dc", "nearest (distance; own takes)");
    for (const auto& c : r.clips) {
        out += fmt::format("{:<22} {:<36} {:>7.1f} {:>7.1f} {:>6.1f} {:>7.4f}  {} ({:.1f}", c.name, c.clip,
                           c.playedLufs, c.phoneLufs, c.phoneLossDb, c.dc, c.nearest, c.nearestDistance);
        // A negative distance means the sound has no other take. Either branch closes the bracket
        // opened in the row above.
        out += c.ownVariantDistance >= 0 ? fmt::format("; {:.1f})\n", c.ownVariantDistance) : ")\n";
    }
    for (const auto& [clip, lufs] : r.music)
        out += fmt::format("music {:<40} {:>7.1f} LUFS (loudest 3 s)\n", clip, lufs);
    // The "dB under" figure is impact minus music: -14 against -20 prints 6.0, and louder music
    // makes it negative.
    out += fmt::format(
        "\nplayed level spread {:.1f} dB | largest DC {:.4f} | largest phone loss {:.1f} dB\n"
        "median impact {:.1f} LUFS, loudest music {:.1f} LUFS ({:.1f} dB under)\n"
        "closest damage-kind impacts {:.1f} ({}) vs farthest own takes {:.1f}\n",
        r.levelSpreadDb, r.maxDc, r.maxPhoneLossDb, r.medianImpactLufs, r.loudestMusicLufs,
        r.medianImpactLufs - r.loudestMusicLufs, r.nearestImpactPair, r.nearestImpactPairNames,
        r.farthestImpactVariants);
    for (const auto& e : r.errors) out += "error: " + e + "\n";
    return out;
}

}  // namespace qm::tools
