#pragma once

#include "data/TDataModule1.h"

#include <memory>

// The data module started as main() starts it, on the Tolm.ini of the
// current program folder, its start-up's error told through the prompter in
// use; for Watch, the error comes once configurationLoaded() came:
// tellStartUpError() then. Every test that starts a data module starts it
// here, or through TestProgram, which does.
std::unique_ptr<TDataModule1> startDataModule(TDataModule1::StartUp startUp = TDataModule1::StartUp::Wait);
void tellStartUpError(TDataModule1 &dm);
