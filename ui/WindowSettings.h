#pragma once
// The window settings file Options.ini in the program's folder: the main window's size and
// place and the width of every grid column.
class TMainForm;

enum class SettingsMode { Read = 0, Write = 1 };

// Read: reads the file and applies what it holds. Write: writes every value.
void WindowSettings(SettingsMode mode, TMainForm& form);
