// The command line's edge between the terminal's character set (the locale's) and the system
// code page the station file is written in, as the manager's screen converts between them.
#pragma once

#include <optional>
#include <string>

// Takes the terminal's character set from the locale (LC_ALL, LC_CTYPE, LANG): the C locale,
// as cron and CI run, is taken as UTF-8. Called once, before anything is converted.
void InitTerminalCharset();
// "UTF-8", "EUC-JP", ...
const std::string& TerminalCharset();

// Station text typed at the terminal in the system code page. Nothing, with the reason in
// strProblem (pszWhat names the text: "the name"), when it is not text of the terminal's
// character set or holds a character the code page cannot hold: such a text is never stored
// as other bytes. When the terminal and the code page are both UTF-8 the bytes pass as they
// are. With bSecret every copy made on the way is wiped.
std::optional<std::string> TerminalToSystem(const std::string& strText, const char* pszWhat,
                                            std::string& strProblem, bool bSecret = false);

// Text of the system code page as the terminal shows it: bytes that form no character of the
// code page, and characters the terminal's character set lacks, come out as \xNN escapes of
// their bytes.
std::string SystemToTerminal(const std::string& strText);
