// Stand-in for the host's text helpers until they land; removed then.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

inline bool HasControlCharacters(const std::string& str)
{
    for (unsigned char c : str)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

inline std::string EscapeText(const std::string& str)
{
    std::string strOut;
    for (unsigned char c : str)
    {
        if (c == '\\')
            strOut += "\\\\";
        else if (c == '\n')
            strOut += "\\n";
        else if (c == '\r')
            strOut += "\\r";
        else if (c == '\t')
            strOut += "\\t";
        else if (c < 0x20 || c == 0x7F)
        {
            char sz[8];
            snprintf(sz, sizeof sz, "\\x%02x", c);
            strOut += sz;
        }
        else
            strOut += static_cast<char>(c);
    }
    return strOut;
}

inline std::string DescribeStationError(DWORD dwError)
{
    return "system error " + std::to_string(dwError);
}
