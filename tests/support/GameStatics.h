#pragma once
// One reset of every class-wide value the game keeps for the whole process (managers'
// `instance` fields, catalogue copies, the player record, battle values, hooks set at
// run time), so every fixture starts from the same state. A new class-wide value is
// added to ResetGameStatics in GameStatics.cpp, nowhere else.
//
// The preference store and Data_LoaderController are left to the fixtures: they decide
// which store a test runs on.

namespace qm::test {

/// Puts every class-wide game value back to its start-of-process value.
void ResetGameStatics();

}  // namespace qm::test
