#include "WindowSettings.h"

#include "Unit1.h"

// Settings are kept from the window settings issue on; until then nothing is stored.
void WindowSettings(SettingsMode, TMainForm&) {}
