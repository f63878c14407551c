/*
 * Creates the data module and, unless its configuration is still pending, calls its
 * throwStartUpError() inside guarded().
 */
#include "support/DataModuleStart.h"

#include "prompts/ErrorReport.h"

std::unique_ptr<TDataModule1> startDataModule(TDataModule1::StartUp startUp)
{
    auto dm = std::make_unique<TDataModule1>(startUp);
    if (!dm->configurationPending())
        tellStartUpError(*dm);
    return dm;
}

void tellStartUpError(TDataModule1 &dm)
{
    guarded([&dm] { dm.throwStartUpError(); });
}
