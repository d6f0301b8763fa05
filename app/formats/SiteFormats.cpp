#include "SiteFormats.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace
{

const CSiteFormat kFormats[] = {
    {"filezilla", ReadFileZillaSites, WriteFileZillaSites},
    {"netrc", ReadNetrc, WriteNetrc},
    {"lftp", ReadLftpBookmarks, WriteLftpBookmarks},
    {"winscp", ReadWinScpSessions, nullptr},
};

} // namespace

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

const CSiteFormat* FindSiteFormat(const std::string& strName)
{
    for (const CSiteFormat& format : kFormats)
        if (strName == format.pszName)
            return &format;
    return nullptr;
}

std::string SiteFormatNames(bool bWritable)
{
    std::string strNames;
    for (const CSiteFormat& format : kFormats)
    {
        if (bWritable && format.pfnWrite == nullptr)
            continue;
        if (!strNames.empty())
            strNames += ", ";
        strNames += format.pszName;
    }
    return strNames;
}

CLineIndex::CLineIndex(const std::string& strText)
{
    m_arrLineStarts.push_back(0);
    for (size_t i = 0; i < strText.size(); ++i)
        if (strText[i] == '\n')
            m_arrLineStarts.push_back(i + 1);
}

std::string CLineIndex::LineAt(size_t nOffset) const
{
    const auto it = std::upper_bound(m_arrLineStarts.begin(), m_arrLineStarts.end(), nOffset);
    return "line " + std::to_string(it - m_arrLineStarts.begin());
}

size_t CountOccurrences(const std::string& strText, const char* pszWhat)
{
    size_t n = 0;
    const std::string_view text(strText), what(pszWhat);
    for (size_t nAt = text.find(what); nAt != std::string_view::npos;
         nAt = text.find(what, nAt + what.size()))
        ++n;
    return n;
}

bool ParseSitePort(const std::string& strText, int& nPort)
{
    if (strText.empty() || strText.size() > 5)
        return false;
    int n = 0;
    for (char c : strText)
    {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535)
        return false;
    nPort = n;
    return true;
}

bool PercentDecode(const std::string& strText, std::string& strOut)
{
    // A '%' without two hex digits is no encoding, which a file that claims percent-encoding
    // should not hold.
    for (size_t i = 0; i < strText.size(); ++i)
        if (strText[i] == '%' && (i + 2 >= strText.size() || HexValue(strText[i + 1]) < 0 ||
                                  HexValue(strText[i + 2]) < 0))
            return false;
    // Every %XX is whole by now: each becomes its byte, everything else stands.
    std::string strDecoded;
    strDecoded.reserve(strText.size());
    for (size_t i = 0; i < strText.size(); ++i)
    {
        if (strText[i] != '%')
        {
            strDecoded += strText[i];
            continue;
        }
        strDecoded += static_cast<char>(HexValue(strText[i + 1]) * 16 + HexValue(strText[i + 2]));
        i += 2;
    }
    strOut = std::move(strDecoded);
    return true;
}

std::string PercentEncode(const std::string& strText)
{
    // RFC 3986's unreserved characters stand; every other byte is %XX in capitals.
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string strEncoded;
    strEncoded.reserve(strText.size());
    for (const char ch : strText)
    {
        const auto by = static_cast<unsigned char>(ch);
        if ((by >= 'A' && by <= 'Z') || (by >= 'a' && by <= 'z') || (by >= '0' && by <= '9') ||
            by == '-' || by == '.' || by == '_' || by == '~')
            strEncoded += ch;
        else
        {
            strEncoded += '%';
            strEncoded += kHex[by >> 4];
            strEncoded += kHex[by & 15];
        }
    }
    return strEncoded;
}

bool IsAnonymousStation(const CStationOut& station)
{
    return station.m_bAnonymous || (station.m_strUser == "anonymous" &&
                                    station.m_strPassword.empty() && !station.m_bPasswordLeftOut);
}

bool FailOutOfMemory(CSiteFile& file, CSiteFileError& error)
{
    // The sites read so far go, their passwords wiped, to give the memory back; the reason is
    // short enough to need none.
    for (CSite& site : file.m_arrSites)
        explicit_bzero(site.m_strPassword.data(), site.m_strPassword.size());
    std::vector<CSite>().swap(file.m_arrSites);
    std::vector<std::string>().swap(file.m_arrNotes);
    error.m_strWhere.clear();
    error.m_strReason = "out of memory";
    return false;
}

std::string_view TrimLine(std::string_view str)
{
    const size_t nFirst = str.find_first_not_of(" \t\r");
    if (nFirst == std::string_view::npos)
        return std::string_view();
    return str.substr(nFirst, str.find_last_not_of(" \t\r") - nFirst + 1);
}
