#pragma once
// The whole of skilltable as a function, so that the program's main (EntryPoint.cpp) and a test
// build of it (tests/SkilltableFaultMain.cpp, which fails a chosen allocation) run the same code.

// Runs skilltable with its command line and returns the exit status. A stop signal ends the
// program by that signal instead (see codec/StopSignals.h).
int SkilltableMain(int argc, char** argv);
