// "SaveData" as stored: the load salvages what it can, a save of the salvaged maps
// must then read back whole and unchanged.
#include <cstdio>
#include <string>

#include "engine/prefs/PreferenceStore.h"
#include "fuzz/FuzzSupport.h"
#include "game/core/Data_LoaderController.h"

using namespace qm;
using DLC = Data_LoaderController;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
    PreferenceStore& store = PreferenceStore::Current();
    store.SetString(DLC::kSaveKey, fuzz::Text(data, size));
    DLC::ResetForTests();
    DLC::Init();
    if (!DLC::SaveData()) fuzz::Fail("the salvaged maps could not be saved");
    const std::string once = store.GetString(DLC::kSaveKey);

    // What was saved loads completely and saves to the same text.
    store.DeleteKey(DLC::kUnreadableKey);
    DLC::ResetForTests();
    DLC::Init();
    if (store.HasKey(DLC::kUnreadableKey)) fuzz::Fail("a saved text did not read back whole");
    DLC::SaveData();
    if (store.GetString(DLC::kSaveKey) != once) fuzz::Fail("a saved text changed on its way back");
    return 0;
}
