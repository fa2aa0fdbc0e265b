#pragma once
// The mastering step every rendered sound goes through: no DC, no fizz above the ear's comfort,
// enough energy above a phone speaker's cut-off to be heard there, and a played level set by the
// sound's category so that impacts sit on top and the interface below.
#include <map>
#include <string>
#include <vector>

namespace qm::tools {

struct MasterSettings {
    std::map<std::string, double> targets;  // category -> played level, LUFS
    double phoneMaxLossDb = 9;  // most a sound may lose through the phone high-pass before presence is added
    double lowPassHz = 12000;   // gentle top cut; 0 = off
    double peak = 0.95;
};

struct MasterResult {
    bool ok = false;
    std::string error;
    double levelBefore = 0, levelAfter = 0;  // played level, LUFS
    double phoneLossDb = 0;                  // after mastering
    double presence = 0;                     // share of the harmonic layer that was added
};

/// Reads mastering settings ({"targets":{...}, "phone_max_loss_db":9, "low_pass_hz":12000}).
bool ParseMasterJson(const std::string& text, MasterSettings& out, std::string& error);

/// Removes DC with a 20 Hz one-pole high-pass. `loop` runs it over the buffer twice so that the
/// filter's state at the start is the state at the end, and the loop point stays seamless.
void BlockDc(std::vector<float>& samples, bool loop = false);

/// Masters a sound in place to its category's target.
MasterResult MasterSound(std::vector<float>& samples, const std::string& category, const MasterSettings& s);

/// Masters a music loop in place: DC, top cut, and its integrated level set to `targetLufs`.
MasterResult MasterLoop(std::vector<float>& samples, double targetLufs, const MasterSettings& s);

}  // namespace qm::tools
