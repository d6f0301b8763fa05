#include "HostText.h"

#include <cstdlib>

#include <cstdio>

std::string DescribeStationError(DWORD dwError)
{
    switch (dwError)
    {
    case ERROR_SUCCESS:
        return "no error";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "another program kept it locked for too long; try again";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_WRITE_PROTECT:
        return "the file system is read-only";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "the disk is full";
    case ERROR_READ_FAULT:
        return "a read error";
    case ERROR_WRITE_FAULT:
        return "a write error";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "out of memory";
    case ERROR_BAD_FILE_TYPE:
        return "it is not a regular file";
    case ERROR_BAD_PATHNAME:
        return "the host directory is not known (set ZARVO_HOME or HOME)";
    case ERROR_PATH_NOT_FOUND:
        return "a directory on its path is missing or is not a directory";
    case ERROR_FILENAME_EXCED_RANGE:
        return "its path is too long";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "too many open files";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return "a file in the way already exists";
    case ERROR_ENCRYPTION_FAILED:
        return "the password key (win32/dpapi.key in the data directory) cannot be used: it "
               "must be the user's own and readable by nobody else";
    case ERROR_INVALID_DATA:
        return "the password key (win32/dpapi.key in the data directory) is damaged";
    case ERROR_NOT_FOUND:
        return "no such station";
    default:
        return "system error " + std::to_string(dwError);
    }
}

std::string DescribeStationFileFailure(const char* pszDoing, DWORD dwError)
{
    if (dwError == ERROR_SHARING_VIOLATION || dwError == ERROR_LOCK_VIOLATION)
        return "the station file is busy: another program kept it locked for too long; try again";
    return std::string("cannot ") + pszDoing +
           " the station file: " + DescribeStationError(dwError);
}

std::string EscapeText(const std::string& str)
{
    std::string strOut;
    strOut.reserve(str.size());
    for (size_t i = 0; i < str.size(); ++i)
    {
        const char c = str[i];
        const unsigned char uc = static_cast<unsigned char>(c);
        // A double-byte character's trail may be a backslash's byte: it is part of the
        // character, not a backslash.
        if (uc >= 0x80 && i + 1 < str.size() && IsDBCSLeadByteEx(CP_ACP, uc) &&
            static_cast<unsigned char>(str[i + 1]) >= 0x40)
        {
            strOut += c;
            strOut += str[++i];
            continue;
        }
        switch (c)
        {
        case '\\':
            strOut += "\\\\";
            break;
        case '\n':
            strOut += "\\n";
            break;
        case '\r':
            strOut += "\\r";
            break;
        case '\t':
            strOut += "\\t";
            break;
        default:
            if (uc < 0x20 || uc == 0x7F)
            {
                char szEscape[8];
                snprintf(szEscape, sizeof szEscape, "\\x%02x", uc);
                strOut += szEscape;
            }
            else
                strOut += c;
        }
    }
    return strOut;
}

bool HasControlCharacters(const std::string& str)
{
    for (const char c : str)
    {
        const unsigned char uc = static_cast<unsigned char>(c);
        if (uc < 0x20 || uc == 0x7F)
            return true;
    }
    return false;
}

std::string UserKeyFilePath()
{
    const char* pszData = getenv("XDG_DATA_HOME");
    std::string strData = pszData != nullptr && pszData[0] == '/' ? pszData : "";
    if (strData.empty())
    {
        const char* pszHome = getenv("HOME");
        if (pszHome == nullptr || pszHome[0] == '\0')
            return std::string();
        strData = std::string(pszHome) + "/.local/share";
    }
    return strData + "/win32/dpapi.key";
}

std::string SealedWithOtherKeyReason()
{
    return "the password was sealed with another key (looked for the key in " +
           EscapeText(UserKeyFilePath()) + ")";
}
