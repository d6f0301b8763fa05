#include "StationFields.h"

#include "HostTextStandIn.h"

namespace
{

std::string CheckLength(const std::string& str, const char* pszWhat)
{
    if (str.size() > kMaxFieldBytes)
        return std::string(pszWhat) + " is longer than " + std::to_string(kMaxFieldBytes) +
               " bytes";
    return std::string();
}

} // namespace

std::string CheckStationName(const std::string& strName)
{
    // A control character would reach every listing and terminal that shows the name.
    if (HasControlCharacters(strName))
        return "the name holds control characters";
    return std::string();
}

std::string CheckStationAddress(const std::string& strIP)
{
    if (HasControlCharacters(strIP))
        return "the address holds control characters";
    return CheckLength(strIP, "the address");
}

std::string CheckStationUser(const std::string& strUser)
{
    if (HasControlCharacters(strUser))
        return "the user name holds control characters";
    return CheckLength(strUser, "the user name");
}

std::string CheckStationPassword(const std::string& strPassword)
{
    if (strPassword.find('\0') != std::string::npos || strPassword.size() > kMaxFieldBytes)
        return "the password must be at most " + std::to_string(kMaxFieldBytes) +
               " bytes and hold no zero byte";
    return std::string();
}
