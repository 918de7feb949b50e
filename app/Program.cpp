#include "app/Program.h"

#include "app/MainController.h"
#include "framework/ErrorManager.h"
#include "framework/SettingsManager.h"
#include "platform/Services.h"

namespace tolvane {

int RunProgram() {
    // The two program-wide services, for the length of the run.
    ErrorStatus status;
    ErrorManager errors;
    errors.Init(status);
    SettingsManager settings;
    settings.Init(".\\Tolvane.INI", SettingsManager::kIniFile);
    Services& services = Current();
    ErrorManager* previousErrors = services.errors;
    SettingsManager* previousSettings = services.settings;
    services.errors = &errors;
    services.settings = &settings;

    Main();

    // The settings are flushed, and the services of the caller come back.
    settings.Kill();
    Current().errors = previousErrors;
    Current().settings = previousSettings;
    return 0;
}

}  // namespace tolvane
