// Reading a password without it ever reaching the command line or the screen.
#pragma once

#include <optional>
#include <string>

// One line of standard input, its newline (and a carriage return before it) dropped.
// Nothing when standard input cannot be read (closed, a directory, a read error) or the line
// runs past 4 KiB.
std::optional<std::string> ReadPasswordLine();

// Asks with pszPrompt on standard error and reads one line from the terminal on standard input
// with echo off. The terminal's settings come back on every way out, also when a signal ends
// or stops the program while it asks. Nothing when the terminal cannot be read.
std::optional<std::string> AskPassword(const char* pszPrompt);

// Overwrites the text before it is released.
void WipePassword(std::string& strPassword);
