// The host's rules for the texts of a station it hands to the module, shared by every command
// that adds one.
#pragma once

#include "module/Corvane.h"

#include <string>

// What RetriveFTPInfoFromName can give back whole: longer texts would come back cut.
constexpr size_t kMaxFieldBytes = FTPINFO_FIELD_BUFFER - 1;

// Each gives why the text cannot be stored, or an empty text when it can.
std::string CheckStationName(const std::string& strName);
std::string CheckStationAddress(const std::string& strIP);
std::string CheckStationUser(const std::string& strUser);
std::string CheckStationPassword(const std::string& strPassword);
// A memo may run over lines (CR, LF and tabs); no other control character.
std::string CheckStationMemo(const std::string& strMemo);
