#include "StationFields.h"

#include "HostText.h"

namespace
{

std::string CheckText(const std::string& str, const char* pszWhat, bool bLimited)
{
    if (bLimited && str.size() > kMaxFieldBytes)
        return std::string(pszWhat) + " is longer than " + std::to_string(kMaxFieldBytes) +
               " bytes";
    // Such a text would come back out as extra lines or terminal commands.
    if (HasControlCharacters(str))
        return std::string(pszWhat) +
               " must not hold control characters (such as a line break or escape)";
    return std::string();
}

} // namespace

std::string CheckStationName(const std::string& strName)
{
    return CheckText(strName, "the name", false);
}

std::string CheckStationAddress(const std::string& strIP)
{
    return CheckText(strIP, "the address", true);
}

std::string CheckStationUser(const std::string& strUser)
{
    return CheckText(strUser, "the user name", true);
}

std::string CheckStationPassword(const std::string& strPassword)
{
    if (strPassword.find('\0') != std::string::npos || strPassword.size() > kMaxFieldBytes)
        return "the password must be at most " + std::to_string(kMaxFieldBytes) +
               " bytes and hold no zero byte";
    return std::string();
}

std::string CheckStationMemo(const std::string& strMemo)
{
    if (strMemo.size() > kMaxFieldBytes)
        return "the memo is longer than " + std::to_string(kMaxFieldBytes) + " bytes";
    for (unsigned char c : strMemo)
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
            return "the memo must not hold control characters other than line breaks and tabs";
    return std::string();
}
