// lftp's bookmarks file: one bookmark a line, its name, blanks, then its URL
// (ftp://user:password@host:port/path, percent-encoded). Names are percent-decoded too, so that
// one holding a blank or a '%' can be written.
#include "SiteFormats.h"

#include <curl/curl.h>

#include <memory>

namespace
{

struct CUrlDeleter
{
    void operator()(CURLU* pUrl) const { curl_url_cleanup(pUrl); }
};

// A part of the URL, decoded; false when the URL lacks it.
bool UrlPart(CURLU* pUrl, CURLUPart ePart, unsigned int nFlags, std::string& strOut)
{
    char* psz = nullptr;
    if (curl_url_get(pUrl, ePart, &psz, nFlags) != CURLUE_OK || psz == nullptr)
        return false;
    strOut = psz;
    curl_free(psz);
    return true;
}

std::string Trim(const std::string& str)
{
    const size_t nFirst = str.find_first_not_of(" \t\r");
    if (nFirst == std::string::npos)
        return std::string();
    return str.substr(nFirst, str.find_last_not_of(" \t\r") - nFirst + 1);
}

// Why the bookmark is not read, in words that never repeat the URL: it may hold a password.
const char* UrlProblem(CURLUcode eCode)
{
    switch (eCode)
    {
    case CURLUE_NO_HOST:
        return "the URL has no host";
    case CURLUE_BAD_PORT_NUMBER:
        return "the port is not a number from 1 to 65535";
    case CURLUE_NO_SCHEME:
    case CURLUE_BAD_SCHEME:
        return "the URL has no scheme such as ftp://";
    default:
        return "the URL is malformed";
    }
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

} // namespace

bool ReadLftpBookmarks(const std::string& strText, CSiteFile& file, CSiteFileError& error)
{
    auto fail = [&error](const std::string& strWhere, std::string strReason)
    {
        error.m_strWhere = strWhere;
        error.m_strReason = std::move(strReason);
        return false;
    };

    size_t nLineStart = 0;
    for (size_t nLine = 1; nLineStart < strText.size(); ++nLine)
    {
        size_t nEnd = strText.find('\n', nLineStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strLine = Trim(strText.substr(nLineStart, nEnd - nLineStart));
        nLineStart = nEnd + 1;
        const std::string strWhere = "line " + std::to_string(nLine);
        if (strLine.empty() || strLine.front() == '#')
            continue;

        const size_t nBlank = strLine.find_first_of(" \t");
        if (nBlank == std::string::npos)
            return fail(strWhere, "the bookmark has no URL");
        CSite site;
        site.m_strWhere = strWhere;
        if (!PercentDecode(strLine.substr(0, nBlank), site.m_strName))
            return fail(strWhere, "the bookmark's name has a bad percent-encoding");
        const std::string strUrl = Trim(strLine.substr(nBlank));

        // libcurl takes "ftp:///path" as the host "path" and guesses at a text without a
        // scheme; a bookmark is neither.
        const size_t nScheme = strUrl.find("://");
        if (nScheme == std::string::npos || nScheme == 0)
            return fail(strWhere, "the URL has no scheme such as ftp://");
        if (strUrl.compare(nScheme + 3, 1, "/") == 0 || nScheme + 3 == strUrl.size())
            return fail(strWhere, "the URL has no host");

        std::unique_ptr<CURLU, CUrlDeleter> pUrl(curl_url());
        if (!pUrl)
            return fail(strWhere, "out of memory");
        const CURLUcode eCode =
            curl_url_set(pUrl.get(), CURLUPART_URL, strUrl.c_str(), CURLU_NON_SUPPORT_SCHEME);
        if (eCode != CURLUE_OK)
            return fail(strWhere, UrlProblem(eCode));

        std::string strScheme;
        UrlPart(pUrl.get(), CURLUPART_SCHEME, 0, strScheme);
        if (strScheme != "ftp")
        {
            site.m_strSkip = strScheme == "ftps"
                                 ? "an FTP site over implicit TLS, which a station cannot say"
                                 : "a site of another protocol (" + strScheme + ")";
            file.m_arrSites.push_back(std::move(site));
            continue;
        }

        // The parts come encoded and are decoded here: libcurl's own decoding refuses control
        // characters, which would lose a password silently; the host's checks judge them.
        std::string strPart;
        if (!UrlPart(pUrl.get(), CURLUPART_HOST, 0, strPart) ||
            !PercentDecode(strPart, site.m_strHost) || site.m_strHost.empty())
            return fail(strWhere, "the URL has no host");
        // An address of IPv6 goes into the station without the brackets of the URL.
        if (site.m_strHost.size() > 2 && site.m_strHost.front() == '[' &&
            site.m_strHost.back() == ']')
            site.m_strHost = site.m_strHost.substr(1, site.m_strHost.size() - 2);
        std::string strPort;
        if (UrlPart(pUrl.get(), CURLUPART_PORT, 0, strPort) &&
            !ParseSitePort(strPort, site.m_nPort))
            return fail(strWhere, "the port is not a number from 1 to 65535");
        // No user in the URL is lftp's anonymous login.
        if (!UrlPart(pUrl.get(), CURLUPART_USER, 0, strPart))
            site.m_strUser = "anonymous";
        else if (!PercentDecode(strPart, site.m_strUser))
            return fail(strWhere, "the user name has a bad percent-encoding");
        if (UrlPart(pUrl.get(), CURLUPART_PASSWORD, 0, strPart) &&
            !PercentDecode(strPart, site.m_strPassword))
            return fail(strWhere, "the password has a bad percent-encoding");
        file.m_arrSites.push_back(std::move(site));
    }
    return true;
}

std::string WriteLftpBookmarks(const std::vector<CStationOut>& arrStations,
                                  std::vector<CExportSkip>&)
{
    std::string strOut;
    for (const CStationOut& station : arrStations)
    {
        std::string strUrl = "ftp://";
        if (station.m_strUser != "anonymous" || !station.m_strPassword.empty())
        {
            strUrl += PercentEncode(station.m_strUser);
            if (!station.m_strPassword.empty())
                strUrl += ":" + PercentEncode(station.m_strPassword);
            strUrl += "@";
        }
        // An IPv6 address needs its brackets; any other host is encoded like the rest.
        if (station.m_strHost.find(':') != std::string::npos)
            strUrl += "[" + station.m_strHost + "]";
        else
            strUrl += PercentEncode(station.m_strHost);
        strUrl += ":" + std::to_string(station.m_nPort) + "/";
        strOut += EncodeName(station.m_strName) + "\t" + strUrl + "\n";
    }
    return strOut;
}
