// lftp's bookmarks file: one bookmark a line, its name, blanks, then its URL
// (ftp://user:password@host:port/path) or a bare host. Names are percent-decoded too, so that
// one holding a blank or a '%' can be written.
//
// lftp leaves reserved characters raw in the user part ('#' and '?' among them), where a
// general URL parser takes them for the end of the authority. So the URL is taken apart here:
// the authority runs to the first '/', the user part to the last '@' in it, user and password
// split at the first ':', and each part and the host are percent-decoded once.
#include "SiteFormats.h"

#include <arpa/inet.h>

#include <cstring>
#include <new>
#include <string_view>

namespace
{

std::string LowerAscii(std::string_view str)
{
    std::string strOut(str);
    for (char& c : strOut)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return strOut;
}

// Letters, then letters, digits, '+', '-' or '.'.
bool IsScheme(const std::string& str)
{
    if (str.empty() || str.front() < 'a' || str.front() > 'z')
        return false;
    for (char c : str)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return false;
    return true;
}

bool Decode(std::string_view str, std::string& strOut)
{
    return PercentDecode(std::string(str), strOut);
}

// The URL into site: false with the reason, which never repeats the URL (it may hold a
// password).
bool ParseUrl(std::string_view url, CSite& site, std::string& strReason)
{
    std::string_view rest = url;
    const size_t nScheme = url.find("://");
    // A bookmark of a bare host, as "open HOST" takes it, is FTP.
    if (nScheme != std::string_view::npos && url.find_first_of("/@") > nScheme)
    {
        const std::string strScheme = LowerAscii(url.substr(0, nScheme));
        if (!IsScheme(strScheme))
        {
            strReason = "the URL has no scheme such as ftp://";
            return false;
        }
        if (strScheme == "ftps")
        {
            strReason = "an FTP site over implicit TLS, which a station cannot say";
            return false;
        }
        if (strScheme != "ftp")
        {
            strReason = "a site of another protocol (" + strScheme + ")";
            return false;
        }
        rest = url.substr(nScheme + 3);
    }
    const std::string_view authority = rest.substr(0, rest.find('/'));

    std::string_view hostPort = authority;
    const size_t nAt = authority.rfind('@');
    if (nAt != std::string_view::npos)
    {
        const std::string_view userInfo = authority.substr(0, nAt);
        hostPort = authority.substr(nAt + 1);
        const size_t nColon = userInfo.find(':');
        if (!Decode(userInfo.substr(0, nColon), site.m_strUser))
        {
            strReason = "the user name has a bad percent-encoding";
            return false;
        }
        if (nColon != std::string_view::npos &&
            !Decode(userInfo.substr(nColon + 1), site.m_strPassword))
        {
            strReason = "the password has a bad percent-encoding";
            return false;
        }
    }
    else
        // No user in the URL is lftp's anonymous login.
        site.m_strUser = "anonymous";

    std::string_view host = hostPort;
    std::string_view port;
    if (hostPort.starts_with('['))
    {
        const size_t nClose = hostPort.find(']');
        if (nClose == std::string_view::npos)
        {
            strReason = "the IPv6 address has no closing ']'";
            return false;
        }
        host = hostPort.substr(1, nClose - 1);
        const std::string_view after = hostPort.substr(nClose + 1);
        if (!after.empty() && !after.starts_with(':'))
        {
            strReason = "the URL is malformed after the IPv6 address";
            return false;
        }
        if (!after.empty())
            port = after.substr(1);
    }
    else
    {
        const size_t nColon = hostPort.find(':');
        if (nColon != std::string_view::npos)
        {
            if (hostPort.find(':', nColon + 1) != std::string_view::npos)
            {
                strReason = "an IPv6 address must stand in brackets";
                return false;
            }
            host = hostPort.substr(0, nColon);
            port = hostPort.substr(nColon + 1);
        }
    }
    if (host.empty())
    {
        strReason = "the URL has no host";
        return false;
    }
    if (!Decode(host, site.m_strHost))
    {
        strReason = "the host has a bad percent-encoding";
        return false;
    }
    // An empty port is the scheme's own.
    if (!port.empty() && !ParseSitePort(std::string(port), site.m_nPort))
    {
        strReason = "the port is not a number from 1 to 65535";
        return false;
    }
    if (site.m_strUser == "anonymous" && site.m_strPassword.empty())
    {
        site.m_strUser.clear();
        site.m_bAnonymous = true;
    }
    return true;
}

void ReadLines(const std::string& strText, CSiteFile& file)
{
    file.m_arrSites.reserve(CountOccurrences(strText, "\n") + 1);
    ForEachLine(strText,
                [&](std::string_view line, size_t nLine)
                {
                    if (line.front() == '#')
                        return;
                    CSite site;
                    site.m_strWhere = "line " + std::to_string(nLine);
                    const size_t nBlank = line.find_first_of(" \t");
                    std::string strReason;
                    if (!Decode(line.substr(0, nBlank), site.m_strName))
                    {
                        site.m_strName = line.substr(0, nBlank);
                        strReason = "the bookmark's name has a bad percent-encoding";
                    }
                    else if (nBlank == std::string_view::npos)
                        strReason = "the bookmark has no URL";
                    else
                        ParseUrl(TrimLine(line.substr(nBlank)), site, strReason);
                    if (!strReason.empty())
                    {
                        site.m_strSkip = std::move(strReason);
                        site.m_strHost.clear();
                        site.m_strUser.clear();
                        explicit_bzero(site.m_strPassword.data(), site.m_strPassword.size());
                        site.m_strPassword.clear();
                        site.m_bAnonymous = false;
                        site.m_nPort = 21;
                    }
                    file.m_arrSites.push_back(std::move(site));
                });
}

// Only what would end the name, start a comment or be misread when the name is decoded is
// encoded.
std::string EncodeName(const std::string& strName)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (unsigned char c : strName)
    {
        if (c <= ' ' || c == '%' || c == '#' || c == 0x7F)
        {
            strOut += '%';
            strOut += kHex[c >> 4];
            strOut += kHex[c & 0x0F];
        }
        else
            strOut += static_cast<char>(c);
    }
    return strOut;
}

// The host as a URL holds it: an IPv6 address (with its zone, if any) in brackets, any other
// encoded; empty for an address with a ':' that is no IPv6 address.
std::string UrlHost(const std::string& strHost)
{
    if (strHost.find(':') == std::string::npos)
        return PercentEncode(strHost);
    const size_t nZone = strHost.find('%');
    const std::string strAddress = strHost.substr(0, nZone);
    unsigned char address[16];
    // inet_pton reads up to a zero byte: the address past one would be written unchecked.
    if (strAddress.find('\0') != std::string::npos ||
        inet_pton(AF_INET6, strAddress.c_str(), address) != 1)
        return std::string();
    std::string strOut = "[" + strAddress;
    if (nZone != std::string::npos)
        strOut += "%25" + PercentEncode(strHost.substr(nZone + 1));
    return strOut + "]";
}

} // namespace

bool ReadLftpBookmarks(const std::string& strText, CSiteFile& file, CSiteFileError& error)
{
    try
    {
        ReadLines(strText, file);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return FailOutOfMemory(file, error);
    }
}

std::string WriteLftpBookmarks(const std::vector<CStationOut>& arrStations,
                               std::vector<CExportSkip>& arrSkipped)
{
    std::string strOut;
    for (const CStationOut& station : arrStations)
    {
        if (station.m_strName.empty())
        {
            arrSkipped.push_back({station.m_strName, "a bookmark needs a name"});
            continue;
        }
        if (station.m_nPort < 1 || station.m_nPort > 65535)
        {
            arrSkipped.push_back({station.m_strName, "the port is not a number from 1 to 65535"});
            continue;
        }
        const std::string strHost = UrlHost(station.m_strHost);
        if (strHost.empty())
        {
            arrSkipped.push_back({station.m_strName,
                                  station.m_strHost.empty()
                                      ? "it has no address"
                                      : "a URL holds an address with ':' only as an IPv6 address, "
                                        "and this is none"});
            continue;
        }
        std::string strUrl = "ftp://";
        // No user part is lftp's anonymous login; a user part is always written otherwise, so
        // that an empty user stays one.
        if (!IsAnonymousStation(station))
        {
            strUrl += PercentEncode(station.m_strUser);
            if (!station.m_strPassword.empty())
                strUrl += ":" + PercentEncode(station.m_strPassword);
            strUrl += "@";
        }
        strUrl += strHost + ":" + std::to_string(station.m_nPort) + "/";
        strOut += EncodeName(station.m_strName) + "\t" + strUrl + "\n";
        explicit_bzero(strUrl.data(), strUrl.size());
    }
    return strOut;
}
