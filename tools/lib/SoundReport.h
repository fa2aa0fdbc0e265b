#pragma once
// Renders every sound and music loop of the authored content the way the build does, and measures
// them as a player would hear them (with the sound table's volumes): levels, phone speaker loss, DC,
// and each sound's nearest neighbour by spectral distance.
#include <string>
#include <vector>

#include "tools/lib/Master.h"

namespace qm::tools {

/// Resolves a clip of the sound table ("sounds/impact_ice_2.wav") to its parameter file and take.
struct ClipSource {
    std::string paramFile;  // absolute path of the .json
    int take = 0;           // 0 = the sound itself
};
bool ResolveClip(const std::string& contentDir, const std::string& clip, ClipSource& out);

/// Renders one parameter file's take, mastered with the settings (as the build writes it).
bool RenderSoundFile(const std::string& paramFile, int take, const MasterSettings& m, std::vector<float>& out,
                     std::string& error);
/// Renders and masters one music file.
bool RenderMusicFile(const std::string& paramFile, const MasterSettings& m, std::vector<float>& out,
                     std::string& error);

struct ClipReport {
    std::string name;  // the table's sound name
    std::string clip;
    double playedLufs = 0;  // with the table's Volume
    double phoneLufs = 0;
    double phoneLossDb = 0;
    double dc = 0;
    std::string nearest;  // nearest clip of another sound
    double nearestDistance = 0;
    double ownVariantDistance = -1;  // largest distance to a clip of the same sound; -1 when it has one
};

struct SoundReport {
    bool ok = false;
    std::vector<std::string> errors;
    std::vector<ClipReport> clips;
    std::vector<std::pair<std::string, double>> music;  // clip, integrated LUFS with MusicVolume
    double levelSpreadDb = 0;
    double maxDc = 0;
    double maxPhoneLossDb = 0;
    double medianImpactLufs = 0;
    double loudestMusicLufs = 0;
    // Impacts of the damage kinds: the closest pair of different kinds, and the farthest own variants.
    double nearestImpactPair = 0;
    std::string nearestImpactPairNames;
    double farthestImpactVariants = 0;
};

/// Builds the report from `contentDir` (the authored content folder with sounds/ and music/).
SoundReport BuildSoundReport(const std::string& contentDir);

/// Human-readable table and summary.
std::string FormatSoundReport(const SoundReport& r);

}  // namespace qm::tools
