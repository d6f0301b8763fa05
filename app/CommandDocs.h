// The texts written from the command table: the help, a command's help, the man page and the
// completion scripts for bash and zsh.
#pragma once

#include "Commands.h"

#include <string>

// "corvane-host 0.1": the project's version.
std::string VersionText();
// The help of every command, for --help and `help`.
std::string GeneralHelp();
// One command's help, for `help CMD` and `CMD --help`.
std::string CommandHelp(const CCommand& command);
// "add NAME --ip ADDR [--port N] ...".
std::string CommandSynopsis(const CCommand& command);
// corvane-host(1) in roff (man macros).
std::string ManPage();
std::string BashCompletion();
std::string ZshCompletion();
