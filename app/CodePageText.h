// Between the UTF-8 of other clients' files and the system code page of the station file.
#pragma once

#include <optional>
#include <string>

// The UTF-8 text in the system code page; nothing when it is not UTF-8 or holds a character
// that code page cannot show.
std::optional<std::string> Utf8ToSystem(const std::string& strUtf8);
// True when the bytes are well-formed UTF-8.
bool IsUtf8(const std::string& str);
// The system code page's text in UTF-8; nothing when its bytes form no text of that page.
std::optional<std::string> SystemToUtf8(const std::string& strSystem);
// The same in place, without a copy when the system code page is UTF-8; false (str as it was)
// when its bytes form no text of that page.
bool SystemToUtf8InPlace(std::string& str);
