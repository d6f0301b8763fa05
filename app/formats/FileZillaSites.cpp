// The site manager file of FileZilla (sitemanager.xml, and the site manager's export, which has
// the same shape): <FileZilla3><Servers> holding <Server> elements at any depth of <Folder>
// elements, a folder named by its own text.
#include "SiteFormats.h"

#include <pugixml.hpp>
#include <sodium.h>

#include <cstring>
#include <map>
#include <new>
#include <utility>

namespace
{

// Protocol values of that client: FTP (TLS if the server offers it), explicit FTP over TLS and
// plain FTP reach a station; implicit TLS needs a port the station cannot tell apart.
const char* ProtocolSkipReason(int nProtocol)
{
    switch (nProtocol)
    {
    case 0:
    case 4:
    case 6:
        return nullptr;
    case 1:
        return "an SFTP site";
    case 3:
        return "an FTP site over implicit TLS, which a station cannot say";
    case 2:
    case 5:
        return "a web (HTTP) site";
    case 7:
        return "an S3 site";
    case 9:
        return "a WebDAV site";
    default:
        return "a site of another protocol";
    }
}

// A small decimal number such as a protocol or logon type.
bool ParseNumber(const std::string& strText, int& n)
{
    if (strText.empty() || strText.size() > 4)
        return false;
    n = 0;
    for (char c : strText)
    {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    return true;
}

std::string Trim(const std::string& str)
{
    const size_t nFirst = str.find_first_not_of(" \t\r\n");
    if (nFirst == std::string::npos)
        return std::string();
    return str.substr(nFirst, str.find_last_not_of(" \t\r\n") - nFirst + 1);
}

// Characters XML 1.0 allows: a file that holds others is no XML that other programs read.
bool IsXmlChar(unsigned long c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether the UTF-8 bytes at i stand for a character XML 1.0 forbids: a control character, a
// surrogate, U+FFFE or U+FFFF. Other bytes, valid UTF-8 or not, are the import's to judge.
bool IsForbiddenAt(const std::string& str, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(str[i]);
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r';
    if (i + 2 >= str.size())
        return false;
    const unsigned char c1 = static_cast<unsigned char>(str[i + 1]);
    const unsigned char c2 = static_cast<unsigned char>(str[i + 2]);
    return (c == 0xED && c1 >= 0xA0 && c1 <= 0xBF) ||
           (c == 0xEF && c1 == 0xBF && (c2 == 0xBE || c2 == 0xBF));
}

bool HasForbiddenChar(const std::string& str)
{
    for (size_t i = 0; i < str.size(); ++i)
        if (IsForbiddenAt(str, i))
            return true;
    return false;
}

void AppendUtf8(std::string& strOut, unsigned long c)
{
    if (c < 0x80)
        strOut += static_cast<char>(c);
    else if (c < 0x800)
    {
        strOut += static_cast<char>(0xC0 | (c >> 6));
        strOut += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        strOut += static_cast<char>(0xE0 | (c >> 12));
        strOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        strOut += static_cast<char>(0xF0 | (c >> 18));
        strOut += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        strOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A character reference or one of the five entities XML defines at psz (just after its '&'):
// its length up to and with the ';', or 0 when it is none, which then stays as it is written.
// Nothing else is an entity: a document type's entities are never taken in.
size_t Reference(const char* psz, std::string& strOut, bool& bForbidden)
{
    static const struct
    {
        const char* pszName;
        char c;
    } kEntities[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& entity : kEntities)
    {
        const size_t nLength = strlen(entity.pszName);
        if (strncmp(psz, entity.pszName, nLength) == 0)
        {
            strOut += entity.c;
            return nLength;
        }
    }
    if (psz[0] != '#')
        return 0;
    const bool bHex = psz[1] == 'x';
    size_t i = bHex ? 2 : 1;
    const size_t nDigits = i;
    unsigned long c = 0;
    for (;; ++i)
    {
        const char d = psz[i];
        int n = -1;
        if (d >= '0' && d <= '9')
            n = d - '0';
        else if (bHex && d >= 'a' && d <= 'f')
            n = d - 'a' + 10;
        else if (bHex && d >= 'A' && d <= 'F')
            n = d - 'A' + 10;
        if (n < 0)
            break;
        // Past the last character there is: the value no longer matters.
        if (c <= 0x10FFFF)
            c = c * (bHex ? 16 : 10) + static_cast<unsigned long>(n);
    }
    if (i == nDigits || psz[i] != ';')
        return 0;
    if (!IsXmlChar(c))
    {
        // Kept as it is written, so that a name shown for the site says what is wrong.
        bForbidden = true;
        strOut.append(psz - 1, i + 2);
    }
    else
        AppendUtf8(strOut, c);
    return i + 1;
}

// The element's text as pugixml would give it, with references resolved here: pugixml would
// cut a text short at "&#0;" and let other forbidden characters through. False when the text
// holds a character XML 1.0 forbids.
bool ElementText(const pugi::xml_node& node, std::string& strOut)
{
    strOut.clear();
    pugi::xml_node text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
        {
            text = child;
            break;
        }
    if (!text)
        return true;
    const char* psz = text.value();
    bool bForbidden = false;
    if (text.type() == pugi::node_cdata)
        strOut = psz;
    else
        for (; *psz != '\0'; ++psz)
        {
            if (*psz == '&')
                if (const size_t nLength = Reference(psz + 1, strOut, bForbidden))
                {
                    psz += nLength;
                    continue;
                }
            strOut += *psz;
        }
    return !bForbidden && !HasForbiddenChar(strOut);
}

constexpr const char kForbiddenReason[] =
    "it holds a character that XML 1.0 forbids (such as &#0;), which would cut it short";

struct CReader
{
    CLineIndex m_lines;
    CSiteFile& m_file;

    std::string Where(const pugi::xml_node& node) const
    {
        return m_lines.LineAt(static_cast<size_t>(node.offset_debug())) + ", <" + node.name() + ">";
    }

    // The elements of a site that the reader takes, each the first of its name as
    // xml_node::child finds it, gathered in one walk over the site's children.
    struct CServerFields
    {
        pugi::xml_node name, protocol, host, port, comments, logontype, user, pass;

        explicit CServerFields(const pugi::xml_node& server)
        {
            for (pugi::xml_node child = server.first_child(); child; child = child.next_sibling())
            {
                if (child.type() != pugi::node_element)
                    continue;
                // A site holds a dozen elements or more: its first letter tells most apart.
                const char* pszName = child.name();
                switch (pszName[0])
                {
                case 'H':
                    Take(child, pszName, "Host", host);
                    break;
                case 'P':
                    Take(child, pszName, "Port", port) || Take(child, pszName, "Pass", pass) ||
                        Take(child, pszName, "Protocol", protocol);
                    break;
                case 'L':
                    Take(child, pszName, "Logontype", logontype);
                    break;
                case 'U':
                    Take(child, pszName, "User", user);
                    break;
                case 'N':
                    Take(child, pszName, "Name", name);
                    break;
                case 'C':
                    Take(child, pszName, "Comments", comments);
                    break;
                default:
                    break;
                }
            }
        }

        // The first element of a name is the one taken; true when the name is pszField's.
        static bool Take(const pugi::xml_node& child, const char* pszName, const char* pszField,
                         pugi::xml_node& field)
        {
            if (strcmp(pszName, pszField) != 0)
                return false;
            if (!field)
                field = child;
            return true;
        }
    };

    // The text of the site's element into strOut; false when the site is skipped for it.
    bool Field(const pugi::xml_node& child, std::string& strOut, CSite& site)
    {
        if (ElementText(child, strOut))
            return true;
        Skip(site, child, kForbiddenReason);
        return false;
    }

    void Skip(CSite& site, const pugi::xml_node& node, std::string strReason)
    {
        site.m_strWhere = Where(node);
        site.m_strSkip = std::move(strReason);
        site.m_strHost.clear();
        site.m_strUser.clear();
        explicit_bzero(site.m_strPassword.data(), site.m_strPassword.size());
        site.m_strPassword.clear();
        site.m_strMemo.clear();
        site.m_strNote.clear();
        site.m_bAnonymous = false;
        site.m_nPort = 21;
        m_file.m_arrSites.push_back(std::move(site));
    }

    void ReadServer(const pugi::xml_node& server, const std::string& strFolder,
                    bool bFolderForbidden)
    {
        CSite site;
        site.m_strWhere = Where(server);
        const CServerFields fields(server);
        // Older files name the site by the element's own text, as a folder is named.
        const pugi::xml_node name = fields.name;
        std::string strName;
        const bool bNameAllowed = ElementText(name ? name : server, strName);
        site.m_strName = strFolder + (name ? strName : Trim(strName));
        if (!bNameAllowed || bFolderForbidden)
            return Skip(site, name ? name : server, kForbiddenReason);
        if (!name && site.m_strName.empty())
            return Skip(site, server, "the site has no <Name>");

        int nProtocol = 0;
        std::string strText;
        if (!Field(fields.protocol, strText, site))
            return;
        if (fields.protocol && !ParseNumber(Trim(strText), nProtocol))
            return Skip(site, fields.protocol, "the protocol is not a number");
        if (const char* pszSkip = ProtocolSkipReason(nProtocol))
            return Skip(site, server, pszSkip);
        if (nProtocol == 4)
            site.m_strNote = "the site requires TLS; the station does not keep that requirement";

        if (!Field(fields.host, site.m_strHost, site))
            return;
        if (site.m_strHost.empty())
            return Skip(site, server, "the site has no host");
        if (!Field(fields.port, strText, site))
            return;
        if (fields.port && !ParseSitePort(strText, site.m_nPort))
            return Skip(site, fields.port, "the port is not a number from 1 to 65535");
        if (!Field(fields.comments, site.m_strMemo, site))
            return;

        if (!Field(fields.logontype, strText, site))
            return;
        if (strText == "0")
        {
            site.m_bAnonymous = true;
            m_file.m_arrSites.push_back(std::move(site));
            return;
        }
        if (!Field(fields.user, site.m_strUser, site))
            return;
        const pugi::xml_node pass = fields.pass;
        const std::string strEncoding = pass.attribute("encoding").value();
        std::string strPass;
        if (!Field(pass, strPass, site))
            return;
        if (strEncoding == "base64")
        {
            // Room for the decoded bytes: never more than the text.
            site.m_strPassword.resize(strPass.size());
            size_t nLength = 0;
            const bool bDecoded =
                sodium_base642bin(reinterpret_cast<unsigned char*>(site.m_strPassword.data()),
                                  site.m_strPassword.size(), strPass.data(), strPass.size(),
                                  " \t\r\n", &nLength, nullptr,
                                  sodium_base64_VARIANT_ORIGINAL) == 0;
            explicit_bzero(strPass.data(), strPass.size());
            if (!bDecoded)
                return Skip(site, pass, "the password is not valid base64");
            site.m_strPassword.resize(nLength);
        }
        else if (strEncoding == "crypt")
            m_file.m_arrNotes.push_back(site.m_strWhere +
                                        ": the password is sealed with a master password and is "
                                        "not brought over");
        else if (strEncoding.empty() || strEncoding == "plain")
            site.m_strPassword = std::move(strPass);
        else
            return Skip(site, pass, "the password's encoding is unknown");
        m_file.m_arrSites.push_back(std::move(site));
    }

    void ReadFolder(const pugi::xml_node& folder, const std::string& strPath, int nDepth,
                    bool bForbidden)
    {
        for (const pugi::xml_node& child : folder.children())
        {
            if (child.type() != pugi::node_element)
                continue;
            const std::string strName = child.name();
            if (strName == "Server")
                ReadServer(child, strPath, bForbidden);
            else if (strName == "Folder")
            {
                std::string strFolder;
                const bool bAllowed = ElementText(child, strFolder);
                const std::string strChildPath = strPath + Trim(strFolder) + "/";
                // As deep as the writer goes; far from the stack's end.
                if (nDepth + 1 > kFileZillaMaxFolders)
                {
                    CSite site;
                    site.m_strName = strChildPath;
                    Skip(site, child,
                         "its sites lie in more than " + std::to_string(kFileZillaMaxFolders) +
                             " nested folders");
                }
                else
                    ReadFolder(child, strChildPath, nDepth + 1, bForbidden || !bAllowed);
            }
        }
    }
};

} // namespace

bool ReadFileZillaSites(const std::string& strText, CSiteFile& file, CSiteFileError& error)
{
    try
    {
        // No escapes: ElementText resolves them. Whitespace that is all of an element's text
        // (a password of blanks) is kept.
        pugi::xml_document doc;
        const pugi::xml_parse_result result =
            doc.load_buffer(strText.data(), strText.size(),
                            pugi::parse_cdata | pugi::parse_eol | pugi::parse_ws_pcdata_single,
                            pugi::encoding_auto);
        if (result.status == pugi::status_out_of_memory)
            throw std::bad_alloc();
        if (!result)
        {
            error.m_strWhere = CLineIndex(strText).LineAt(static_cast<size_t>(result.offset));
            error.m_strReason = std::string("malformed XML: ") + result.description();
            return false;
        }
        const pugi::xml_node root = doc.document_element();
        CReader reader{CLineIndex(strText), file};
        if (std::string(root.name()) != "FileZilla3")
        {
            error.m_strWhere = reader.Where(root);
            error.m_strReason = "not a FileZilla site manager file: the root is not <FileZilla3>";
            return false;
        }
        const pugi::xml_node servers = root.child("Servers");
        if (!servers)
        {
            error.m_strWhere = reader.Where(root);
            error.m_strReason = "the file has no <Servers>";
            return false;
        }
        file.m_arrSites.reserve(CountOccurrences(strText, "<Server"));
        reader.ReadFolder(servers, std::string(), 0, false);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return FailOutOfMemory(file, error);
    }
}

namespace
{

// The leading parts of a name between '/' that are whole folder names (none empty, none with
// blanks at its ends that reading would trim), at most as many as a file may nest; the rest
// stays the site's own name.
std::vector<std::string> FolderPath(const std::string& strName)
{
    std::vector<std::string> arrParts;
    size_t nStart = 0;
    for (size_t nSlash; arrParts.size() < kFileZillaMaxFolders &&
                        (nSlash = strName.find('/', nStart)) != std::string::npos;
         nStart = nSlash + 1)
    {
        std::string strPart = strName.substr(nStart, nSlash - nStart);
        if (strPart.empty() || Trim(strPart) != strPart)
            break;
        arrParts.push_back(std::move(strPart));
    }
    return arrParts;
}

// The text as XML character data: the markup characters as references, and a carriage
// return too, which a reader would take for a line end. Forbidden characters never get here.
void AppendEscaped(std::string& strOut, const std::string& strText)
{
    // Most texts hold none of them: whole runs go at once.
    size_t nDone = 0;
    for (size_t nAt; (nAt = strText.find_first_of("&<>\r", nDone)) != std::string::npos;
         nDone = nAt + 1)
    {
        strOut.append(strText, nDone, nAt - nDone);
        switch (strText[nAt])
        {
        case '&':
            strOut += "&amp;";
            break;
        case '<':
            strOut += "&lt;";
            break;
        case '>':
            strOut += "&gt;";
            break;
        default:
            strOut += "&#13;";
        }
    }
    strOut.append(strText, nDone, std::string::npos);
}

void AppendElement(std::string& strOut, size_t nDepth, const char* pszName,
                   const std::string& strText)
{
    strOut.append(nDepth, '\t');
    strOut += '<';
    strOut += pszName;
    strOut += '>';
    AppendEscaped(strOut, strText);
    strOut += "</";
    strOut += pszName;
    strOut += ">\n";
}

// The folders of the sites written, each with its folders and sites in the order they first
// came, as the client's site manager shows them.
struct CFolderNode
{
    std::string m_strName;
    // A folder (its index) or a site (the station's index and its name within the folder).
    struct CItem
    {
        bool m_bFolder;
        size_t m_nIndex;
        std::string m_strSiteName;
    };
    std::vector<CItem> m_arrItems;
    std::map<std::string, size_t> m_mapFolders;
};

void AppendServer(std::string& strOut, size_t nDepth, const CStationOut& station,
                  const std::string& strSiteName)
{
    strOut.append(nDepth, '\t');
    strOut += "<Server>\n";
    AppendElement(strOut, nDepth + 1, "Host", station.m_strHost);
    AppendElement(strOut, nDepth + 1, "Port", std::to_string(station.m_nPort));
    AppendElement(strOut, nDepth + 1, "Protocol", "0");
    AppendElement(strOut, nDepth + 1, "Type", "0");
    if (IsAnonymousStation(station))
        AppendElement(strOut, nDepth + 1, "Logontype", "0");
    else
    {
        AppendElement(strOut, nDepth + 1, "User", station.m_strUser);
        // The password goes in base64, which holds any byte.
        if (!station.m_strPassword.empty())
        {
            std::string strBase64(sodium_base64_ENCODED_LEN(station.m_strPassword.size(),
                                                            sodium_base64_VARIANT_ORIGINAL),
                                  '\0');
            sodium_bin2base64(strBase64.data(), strBase64.size(),
                              reinterpret_cast<const unsigned char*>(station.m_strPassword.data()),
                              station.m_strPassword.size(), sodium_base64_VARIANT_ORIGINAL);
            strBase64.resize(strBase64.size() - 1);
            strOut.append(nDepth + 1, '\t');
            strOut += "<Pass encoding=\"base64\">" + strBase64 + "</Pass>\n";
            explicit_bzero(strBase64.data(), strBase64.size());
        }
        // Normal logon, or ask for the password when it was left out.
        AppendElement(strOut, nDepth + 1, "Logontype", station.m_bPasswordLeftOut ? "2" : "1");
    }
    AppendElement(strOut, nDepth + 1, "Name", strSiteName);
    AppendElement(strOut, nDepth + 1, "Comments", station.m_strMemo);
    strOut.append(nDepth, '\t');
    strOut += "</Server>\n";
}

void AppendFolder(std::string& strOut, size_t nDepth, const std::vector<CFolderNode>& arrFolders,
                  const CFolderNode& folder, const std::vector<CStationOut>& arrStations)
{
    for (const CFolderNode::CItem& item : folder.m_arrItems)
    {
        if (!item.m_bFolder)
        {
            AppendServer(strOut, nDepth, arrStations[item.m_nIndex], item.m_strSiteName);
            continue;
        }
        const CFolderNode& child = arrFolders[item.m_nIndex];
        strOut.append(nDepth, '\t');
        strOut += "<Folder>";
        AppendEscaped(strOut, child.m_strName);
        strOut += '\n';
        AppendFolder(strOut, nDepth + 1, arrFolders, child, arrStations);
        strOut.append(nDepth, '\t');
        strOut += "</Folder>\n";
    }
}

} // namespace

std::string WriteFileZillaSites(const std::vector<CStationOut>& arrStations,
                                std::vector<CExportSkip>& arrSkipped)
{
    // The folder tree first, then the text in one pass: the text is most of the work, and
    // written straight it is made once.
    std::vector<CFolderNode> arrFolders(1);
    for (size_t i = 0; i < arrStations.size(); ++i)
    {
        const CStationOut& station = arrStations[i];
        if (HasForbiddenChar(station.m_strName) || HasForbiddenChar(station.m_strHost) ||
            HasForbiddenChar(station.m_strUser) || HasForbiddenChar(station.m_strMemo))
        {
            arrSkipped.push_back({station.m_strName,
                                  "it holds a character that XML 1.0 forbids (a control "
                                  "character such as a zero byte)"});
            continue;
        }
        if (station.m_strHost.empty())
        {
            arrSkipped.push_back({station.m_strName, "it has no address"});
            continue;
        }
        if (station.m_nPort < 1 || station.m_nPort > 65535)
        {
            arrSkipped.push_back({station.m_strName, "the port is not a number from 1 to 65535"});
            continue;
        }
        std::string strSiteName = station.m_strName;
        size_t nParent = 0;
        for (std::string& strFolder : FolderPath(station.m_strName))
        {
            strSiteName.erase(0, strFolder.size() + 1);
            const auto [it, bNew] =
                arrFolders[nParent].m_mapFolders.try_emplace(strFolder, arrFolders.size());
            const size_t nChild = it->second;
            if (bNew)
            {
                arrFolders[nParent].m_arrItems.push_back({true, nChild, std::string()});
                arrFolders.push_back(CFolderNode{std::move(strFolder), {}, {}});
            }
            nParent = nChild;
        }
        arrFolders[nParent].m_arrItems.push_back({false, i, std::move(strSiteName)});
    }

    std::string strOut = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FileZilla3>\n\t<Servers>\n";
    // About what each site takes, so that the text grows a few times only.
    strOut.reserve(strOut.size() + arrStations.size() * 320);
    AppendFolder(strOut, 2, arrFolders, arrFolders.front(), arrStations);
    strOut += "\t</Servers>\n</FileZilla3>\n";
    return strOut;
}
