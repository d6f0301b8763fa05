// corvane-host manage: the station manager in the terminal.
#pragma once

#include "CommandLine.h"
#include "StationModule.h"

// The terminal size the manager needs whole; a smaller terminal shows what it needs.
constexpr int kManagerCols = 80;
constexpr int kManagerRows = 28;

// Shows the module's manager dialog on the terminal over the host's station file, with an
// invisible host window to receive the connect message. Returns the exit status.
int ManageStations(const CStationModule& module, const CCommandLine& cmd);
