// A stored "PlayerItems": read, mended against a small catalogue, written; what is
// written must read back to the same text and need no further mend.
#include <string>

#include "engine/prefs/PreferenceStore.h"
#include "fuzz/FuzzSupport.h"
#include "game/player/PlayerItems.h"

using namespace qm;

namespace {
// Built on the first call and shared by later inputs, so both Mend calls of a run work against the
// same rows.
const Catalogues& Small() {
    static const Catalogues c = [] {
        Catalogues k;
        StaffItem oak;
        oak.ID = "oak";
        oak.BallID = "frbl";
        oak.isPublished = true;
        // Copied from oak, so it shares the ball and the published flag and differs only in its
        // ID.
        StaffItem ice = oak;
        ice.ID = "ice";
        k.Staffs.StaffsList = {oak, ice};
        ProjectileItem frbl;
        frbl.ID = "frbl";
        k.Balls.FireballsList = {frbl};
        SkillInfo heal;
        heal.ID = "heal";
        heal.Levels.resize(1);
        k.Skills.SkillsList = {heal};
        Helmet iron;
        iron.ID = "iron";
        k.Helmets.HelmetsList = {iron};
        return k;
    }();
    return c;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    PlayerItems items;
    if (!PlayerItems::FromJson(fuzz::Text(data, size), items)) return 0;
    // Mending comes before the first write, so the text below is that of a settled record and can
    // serve as the reference for the round trip.
    items.Mend(Small(), {"oak"});
    const std::string text = items.ToJson();
    PlayerItems back;
    if (!PlayerItems::FromJson(text, back)) fuzz::Fail("a written record does not read back");
    if (!back.Mend(Small(), {"oak"}).empty()) fuzz::Fail("a mended record needed mending again");
    // Compared after the second Mend, so this also catches a change which that call made but did
    // not report.
    if (back.ToJson() != text) fuzz::Fail("a written record changed on its way back");
    return 0;
}
