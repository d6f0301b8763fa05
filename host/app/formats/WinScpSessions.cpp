// WinSCP's INI file: one section [Sessions\NAME] a site, NAME percent-encoded with folders
// joined by '/'. HostName, PortNumber, UserName, FSProtocol (5 is FTP), Ftps (1 is implicit
// TLS) and Password, which that client keeps in its documented obfuscated form: hex pairs,
// each byte XOR 0x5C (the complement of XOR 0xA3); a flag 0xFF, a zero, the length, a count
// of filler bytes to pass over, then the user name and host followed by the password.
#include "SiteFormats.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace
{

namespace pt = boost::property_tree;

constexpr const char kSessionsPrefix[] = "Sessions\\";
constexpr unsigned char kMagic = 0xA3;
constexpr unsigned char kFlag = 0xFF;

// The value of a key right in the section; keys hold no path, whatever their dots.
std::string Value(const pt::ptree& section, const char* pszKey)
{
    const auto it = section.find(pszKey);
    return it != section.not_found() ? it->second.data() : std::string();
}

bool HasKey(const pt::ptree& section, const char* pszKey)
{
    return section.find(pszKey) != section.not_found();
}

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

class CObfuscated
{
public:
    explicit CObfuscated(const std::string& strText) : m_strText(strText) {}

    bool Next(unsigned char& c)
    {
        if (m_nPos + 2 > m_strText.size())
            return false;
        const int nHigh = HexValue(m_strText[m_nPos]);
        const int nLow = HexValue(m_strText[m_nPos + 1]);
        if (nHigh < 0 || nLow < 0)
            return false;
        m_nPos += 2;
        c = static_cast<unsigned char>(~((nHigh << 4 | nLow) ^ kMagic));
        return true;
    }

private:
    const std::string& m_strText;
    size_t m_nPos = 0;
};

// The clear password, or false when the text is not in the obfuscated form. strKey is what
// that client puts before the password (user name and host); a text without the flag holds
// the password alone.
bool Deobfuscate(const std::string& strText, const std::string& strKey, std::string& strPassword,
                 bool& bKeyMatched)
{
    CObfuscated in(strText);
    unsigned char cFlag = 0, cLength = 0, cSkip = 0, c = 0;
    if (!in.Next(cFlag))
        return false;
    if (cFlag == kFlag)
    {
        if (!in.Next(c) || !in.Next(cLength))
            return false;
    }
    else
        cLength = cFlag;
    if (!in.Next(cSkip))
        return false;
    for (unsigned i = 0; i < cSkip; ++i)
        if (!in.Next(c))
            return false;
    std::string strClear;
    for (unsigned i = 0; i < cLength; ++i)
    {
        if (!in.Next(c))
            return false;
        strClear += static_cast<char>(c);
    }
    bKeyMatched = true;
    if (cFlag == kFlag)
    {
        bKeyMatched = strClear.compare(0, strKey.size(), strKey) == 0;
        strClear = bKeyMatched ? strClear.substr(strKey.size()) : std::string();
    }
    strPassword = std::move(strClear);
    return true;
}

} // namespace

bool ReadWinScpSessions(const std::string& strText, CSiteFile& file, CSiteFileError& error)
{
    // A byte-order mark before the first section is no part of it.
    std::istringstream in(strText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? strText.substr(3) : strText);
    pt::ptree tree;
    try
    {
        pt::ini_parser::read_ini(in, tree);
    }
    catch (const pt::ini_parser_error& e)
    {
        error.m_strWhere = "line " + std::to_string(e.line());
        error.m_strReason = "not an INI file: " + e.message();
        return false;
    }

    for (const auto& [strSection, section] : tree)
    {
        if (strSection.rfind(kSessionsPrefix, 0) != 0)
            continue;
        CSite site;
        site.m_strWhere = "[" + strSection + "]";
        auto fail = [&](std::string strReason)
        {
            error.m_strWhere = site.m_strWhere;
            error.m_strReason = std::move(strReason);
            return false;
        };
        if (!PercentDecode(strSection.substr(sizeof kSessionsPrefix - 1), site.m_strName))
            return fail("the session's name has a bad percent-encoding");
        // The settings every new session starts from, not a site.
        if (site.m_strName == "Default Settings")
        {
            file.m_arrNotes.push_back(site.m_strWhere + ": the default settings are passed over");
            continue;
        }

        // No protocol is that client's default, SFTP.
        const std::string strProtocol = Value(section, "FSProtocol");
        if (strProtocol != "5")
        {
            site.m_strSkip = strProtocol == "0"   ? "an SCP site"
                             : strProtocol == "6" ? "a WebDAV site"
                             : strProtocol == "7" ? "an S3 site"
                                                  : "an SFTP site";
            file.m_arrSites.push_back(std::move(site));
            continue;
        }
        if (Value(section, "Ftps") == "1")
        {
            site.m_strSkip = "an FTP site over implicit TLS, which a station cannot say";
            file.m_arrSites.push_back(std::move(site));
            continue;
        }

        site.m_strHost = Value(section, "HostName");
        if (site.m_strHost.empty())
            return fail("the session has no HostName");
        if (HasKey(section, "PortNumber") &&
            !ParseSitePort(Value(section, "PortNumber"), site.m_nPort))
            return fail("PortNumber is not a number from 1 to 65535");
        site.m_strUser = Value(section, "UserName");
        if (HasKey(section, "Password"))
        {
            bool bKeyMatched = false;
            if (!Deobfuscate(Value(section, "Password"), site.m_strUser + site.m_strHost,
                             site.m_strPassword, bKeyMatched))
                return fail("Password is not in the obfuscated form");
            if (!bKeyMatched)
                file.m_arrNotes.push_back(site.m_strWhere +
                                          ": the password was kept for another user or host "
                                          "and is not brought over");
        }
        file.m_arrSites.push_back(std::move(site));
    }
    return true;
}
