// The sound table: reading never throws, every kept entry has a name and every clip
// path stays inside the content folder.
#include <string>
#include <vector>

#include "engine/core/JsonReader.h"
#include "fuzz/FuzzSupport.h"
#include "game/presentation/SoundsManager.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    std::vector<std::string> problems;
    SoundTable t = ReadSoundTable(fuzz::Text(data, size), "sounds/sounds.json", problems);
    for (const auto& s : t.Sounds) {
        if (s.Name.empty()) fuzz::Fail("a sound without a name was kept");
        if (!s.Audio.empty() && !PathStaysInside(s.Audio))
            fuzz::Fail("a clip path leaves the content folder");
        for (const auto& a : s.RandomAudios)
            if (!PathStaysInside(a)) fuzz::Fail("a clip path leaves the content folder");
    }
    return 0;
}
