// corvane-host import: brings the FTP sites of another client's file in as stations.
#pragma once

#include "CommandLine.h"
#include "StationModule.h"

#include <string>

// Judges the arguments before the module is loaded; empty when they are good.
std::string CheckImportArguments(const CCommandLine& cmd);
// Reads and checks the whole file, then adds its sites one by one through the module's
// exports (none with --dry-run) and prints what became of each. The exit status.
int ImportStations(const CStationModule& module, const CCommandLine& cmd);
