// WinSCP's INI file: one section [Sessions\NAME] a site, NAME percent-encoded with folders
// joined by '/'. HostName, PortNumber, UserName, FSProtocol (5 is FTP), Ftps (1 is implicit
// TLS, 2 and 3 explicit TLS required) and Password, which that client keeps in its documented
// obfuscated form: hex pairs, each byte XOR 0x5C (the complement of XOR 0xA3); a flag 0xFF, a
// zero, the length, a count of filler bytes to pass over, then the user name and host followed
// by the password.
//
// The INI file is read as every INI file is (host/common/IniText.h), key names in their letter
// case. A session with a line that is neither "[SECTION]" nor "KEY=VALUE", or with a key it
// needs twice, is skipped with the reason; the other sessions are read all the same.
#include "SiteFormats.h"

#include "host/common/IniText.h"

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>

namespace
{

constexpr const char kSessionsPrefix[] = "Sessions\\";
constexpr unsigned char kMagic = 0xA3;
constexpr unsigned char kFlag = 0xFF;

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

// The keys a session is read from.
enum EKey
{
    kHostName,
    kPortNumber,
    kUserName,
    kFSProtocol,
    kFtps,
    kPassword,
    kKeyCount
};
const char* const kKeyNames[kKeyCount] = {"HostName",   "PortNumber", "UserName",
                                          "FSProtocol", "Ftps",       "Password"};

// A session as its section holds it, the values pointing into the file's text.
struct CSession
{
    bool m_bOpen = false;
    std::string m_strSection;
    std::string m_strSkip;
    std::string_view m_values[kKeyCount];
    bool m_bHas[kKeyCount] = {};
};

class CSessionReader
{
public:
    explicit CSessionReader(CSiteFile& file) : m_file(file) {}

    void Open(std::string_view section)
    {
        m_session = CSession();
        if (!section.starts_with(kSessionsPrefix))
            return;
        m_session.m_bOpen = true;
        m_session.m_strSection = section;
        m_session.m_strSkip = m_seen.insert(m_session.m_strSection).second
                                  ? std::string()
                                  : "a second section of that name";
    }

    // A line that is no KEY=VALUE (nLine says where).
    void Other(size_t nLine)
    {
        if (m_session.m_bOpen)
        {
            if (m_session.m_strSkip.empty())
                m_session.m_strSkip = "line " + std::to_string(nLine) + " is no KEY=VALUE";
        }
        else
            m_file.m_arrNotes.push_back("line " + std::to_string(nLine) +
                                        ": a line that is no KEY=VALUE is passed over");
    }

    // A key in the open section.
    void Value(std::string_view key, std::string_view value)
    {
        if (!m_session.m_bOpen)
            return;
        for (int i = 0; i < kKeyCount; ++i)
            if (key == kKeyNames[i])
            {
                if (m_session.m_bHas[i] && m_session.m_strSkip.empty())
                    m_session.m_strSkip = std::string(kKeyNames[i]) + " is given twice";
                m_session.m_bHas[i] = true;
                m_session.m_values[i] = value;
            }
    }

    // A section header without its ']': a session in name, skipped.
    void BadHeader(std::string_view header, size_t nLine)
    {
        Close();
        if (!header.starts_with(kSessionsPrefix))
            return;
        CSite site;
        site.m_strWhere = "line " + std::to_string(nLine);
        const std::string_view name = header.substr(sizeof kSessionsPrefix - 1);
        if (!PercentDecode(std::string(name), site.m_strName))
            site.m_strName = name;
        site.m_strSkip = "the section's name has no closing ']'";
        m_file.m_arrSites.push_back(std::move(site));
    }

    void Close()
    {
        if (m_session.m_bOpen)
            Add(m_session);
        m_session = CSession();
    }

private:
    void Add(const CSession& session)
    {
        CSite site;
        site.m_strWhere = "[" + session.m_strSection + "]";
        const std::string strRawName = session.m_strSection.substr(sizeof kSessionsPrefix - 1);
        auto skip = [&](std::string strReason)
        {
            site.m_strSkip = std::move(strReason);
            site.m_strHost.clear();
            site.m_strUser.clear();
            explicit_bzero(site.m_strPassword.data(), site.m_strPassword.size());
            site.m_strPassword.clear();
            site.m_strNote.clear();
            site.m_nPort = 21;
            m_file.m_arrSites.push_back(std::move(site));
        };
        if (!PercentDecode(strRawName, site.m_strName))
        {
            site.m_strName = strRawName;
            return skip("the session's name has a bad percent-encoding");
        }
        // The settings every new session starts from, not a site.
        if (site.m_strName == "Default Settings")
        {
            m_file.m_arrNotes.push_back(site.m_strWhere + ": the default settings are passed over");
            return;
        }
        if (!session.m_strSkip.empty())
            return skip(session.m_strSkip);

        // No protocol is that client's default, SFTP.
        const std::string_view protocol = session.m_values[kFSProtocol];
        if (protocol != "5")
            return skip(protocol == "0"   ? "an SCP site"
                        : protocol == "6" ? "a WebDAV site"
                        : protocol == "7" ? "an S3 site"
                                          : "an SFTP site");
        const std::string_view ftps = session.m_values[kFtps];
        if (ftps == "1")
            return skip("an FTP site over implicit TLS, which a station cannot say");
        // Explicit TLS, required (2 was its older name, SSL).
        if (ftps == "2" || ftps == "3")
            site.m_strNote = "the site requires TLS; the station does not keep that requirement";

        site.m_strHost = session.m_values[kHostName];
        if (site.m_strHost.empty())
            return skip("the session has no HostName");
        if (session.m_bHas[kPortNumber] &&
            !ParseSitePort(std::string(session.m_values[kPortNumber]), site.m_nPort))
            return skip("PortNumber is not a number from 1 to 65535");
        site.m_strUser = session.m_values[kUserName];
        if (session.m_bHas[kPassword])
        {
            bool bKeyMatched = false;
            if (!Deobfuscate(std::string(session.m_values[kPassword]),
                             site.m_strUser + site.m_strHost, site.m_strPassword, bKeyMatched))
                return skip("Password is not in the obfuscated form");
            if (!bKeyMatched)
                m_file.m_arrNotes.push_back(site.m_strWhere +
                                            ": the password was kept for another user or host "
                                            "and is not brought over");
        }
        if (site.m_strUser == "anonymous" && site.m_strPassword.empty())
        {
            site.m_strUser.clear();
            site.m_bAnonymous = true;
        }
        m_file.m_arrSites.push_back(std::move(site));
    }

    CSiteFile& m_file;
    CSession m_session;
    std::unordered_set<std::string> m_seen;
};

void ReadLines(const std::string& strText, CSiteFile& file)
{
    file.m_arrSites.reserve(CountOccurrences(strText, "[Sessions\\"));
    CSessionReader reader(file);
    ForEachIniLine(strText,
                   [&](const CIniLine& line)
                   {
                       switch (line.eKind)
                       {
                       case CIniLine::Section:
                           reader.Close();
                           reader.Open(line.svName);
                           break;
                       case CIniLine::BadSection:
                           reader.BadHeader(line.svName, line.nLine);
                           break;
                       case CIniLine::Value:
                           reader.Value(line.svName, TrimLine(line.svValue));
                           break;
                       case CIniLine::Other:
                           reader.Other(line.nLine);
                           break;
                       }
                   });
    reader.Close();
}

} // namespace

bool ReadWinScpSessions(const std::string& strText, CSiteFile& file, CSiteFileError& error)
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
