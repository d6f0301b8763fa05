// Between the UTF-8 of other clients' files and the system code page of the station file.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The UTF-8 text in the system code page; nothing when it is not UTF-8 or holds a character
// that code page cannot show.
std::optional<std::string> Utf8ToSystem(const std::string& strUtf8);
// True when the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view str);
// The system code page's text in UTF-8; nothing when its bytes form no text of that page.
std::optional<std::string> SystemToUtf8(const std::string& strSystem);
// The same in place, without a copy when the system code page is UTF-8; false (str as it was)
// when its bytes form no text of that page.
bool SystemToUtf8InPlace(std::string& str);

// The bytes of code page nCodePage (CP_ACP: the system's) as UTF-16; nothing when they form no
// text of it.
std::optional<std::wstring> CodePageToWide(UINT nCodePage, std::string_view svText);
// UTF-16 in code page nCodePage; nothing when a character has no bytes there (no default
// character stands in). With bSecret a copy that is given up is wiped.
std::optional<std::string> WideToCodePage(UINT nCodePage, const std::wstring& strWide,
                                          bool bSecret = false);
