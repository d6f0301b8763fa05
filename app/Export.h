// corvane-host export: writes every station into another client's file format.
#pragma once

#include "CommandLine.h"
#include "StationModule.h"

#include <string>

// Judges the arguments before the module is loaded; empty when they are good.
std::string CheckExportArguments(const CCommandLine& cmd);
// Reads every station through the module's exports and writes them whole to the file (created
// with mode 0600, never over another unless --force) or to standard output for "-". The exit
// status.
int ExportStations(const CStationModule& module, const CCommandLine& cmd);
