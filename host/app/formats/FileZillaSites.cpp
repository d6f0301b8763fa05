// The site manager file of FileZilla (sitemanager.xml, and the site manager's export, which has
// the same shape): <FileZilla3><Servers> holding <Server> elements at any depth of <Folder>
// elements, a folder named by its own text.
#include "SiteFormats.h"

#include <pugixml.hpp>
#include <sodium.h>

#include <sstream>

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

struct CReader
{
    CLineIndex m_lines;
    CSiteFile& m_file;
    CSiteFileError& m_error;

    std::string Where(const pugi::xml_node& node) const
    {
        return m_lines.LineAt(static_cast<size_t>(node.offset_debug())) + ", <" + node.name() + ">";
    }
    bool Fail(const pugi::xml_node& node, std::string strReason)
    {
        m_error.m_strWhere = Where(node);
        m_error.m_strReason = std::move(strReason);
        return false;
    }

    bool ReadServer(const pugi::xml_node& server, const std::string& strFolder)
    {
        CSite site;
        site.m_strWhere = Where(server);
        // Older files name the site by the element's own text, as a folder is named.
        const pugi::xml_node name = server.child("Name");
        const std::string strName = name ? name.text().get() : Trim(server.text().get());
        if (!name && strName.empty())
            return Fail(server, "the site has no <Name>");
        site.m_strName = strFolder + strName;

        int nProtocol = 0;
        if (const pugi::xml_node protocol = server.child("Protocol"))
        {
            if (!ParseNumber(Trim(protocol.text().get()), nProtocol))
                return Fail(protocol, "the protocol is not a number");
        }
        if (const char* pszSkip = ProtocolSkipReason(nProtocol))
        {
            site.m_strSkip = pszSkip;
            m_file.m_arrSites.push_back(std::move(site));
            return true;
        }

        site.m_strHost = server.child("Host").text().get();
        if (site.m_strHost.empty())
            return Fail(server, "the site has no host");
        if (const pugi::xml_node port = server.child("Port"))
        {
            if (!ParseSitePort(port.text().get(), site.m_nPort))
                return Fail(port, "the port is not a number from 1 to 65535");
        }
        site.m_strMemo = server.child("Comments").text().get();

        const std::string strLogon = server.child("Logontype").text().get();
        if (strLogon == "0")
        {
            // The exports carry no anonymous flag: the user name says it.
            site.m_strUser = "anonymous";
            m_file.m_arrSites.push_back(std::move(site));
            return true;
        }
        site.m_strUser = server.child("User").text().get();
        const pugi::xml_node pass = server.child("Pass");
        const std::string strEncoding = pass.attribute("encoding").value();
        const std::string strPass = pass.text().get();
        if (strEncoding == "base64")
        {
            // Room for the decoded bytes: never more than the text.
            site.m_strPassword.resize(strPass.size());
            size_t nLength = 0;
            if (sodium_base642bin(reinterpret_cast<unsigned char*>(site.m_strPassword.data()),
                                  site.m_strPassword.size(), strPass.data(), strPass.size(),
                                  " \t\r\n", &nLength, nullptr,
                                  sodium_base64_VARIANT_ORIGINAL) != 0)
                return Fail(pass, "the password is not valid base64");
            site.m_strPassword.resize(nLength);
        }
        else if (strEncoding == "crypt")
            m_file.m_arrNotes.push_back(site.m_strWhere +
                                        ": the password is sealed with a master password and is "
                                        "not brought over");
        else if (strEncoding.empty() || strEncoding == "plain")
            site.m_strPassword = strPass;
        else
            return Fail(pass, "the password's encoding is unknown");
        m_file.m_arrSites.push_back(std::move(site));
        return true;
    }

    bool ReadFolder(const pugi::xml_node& folder, const std::string& strPath, int nDepth)
    {
        // Deep enough for any real tree; far from the stack's end.
        if (nDepth > 100)
            return Fail(folder, "the folders nest too deep");
        for (const pugi::xml_node& child : folder.children())
        {
            if (child.type() != pugi::node_element)
                continue;
            const std::string strName = child.name();
            if (strName == "Server")
            {
                if (!ReadServer(child, strPath))
                    return false;
            }
            else if (strName == "Folder")
            {
                if (!ReadFolder(child, strPath + Trim(child.text().get()) + "/", nDepth + 1))
                    return false;
            }
        }
        return true;
    }
};

} // namespace

bool ReadFileZillaSites(const std::string& strText, CSiteFile& file, CSiteFileError& error)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(strText.data(), strText.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result)
    {
        error.m_strWhere = CLineIndex(strText).LineAt(static_cast<size_t>(result.offset));
        error.m_strReason = std::string("malformed XML: ") + result.description();
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    CReader reader{CLineIndex(strText), file, error};
    if (std::string(root.name()) != "FileZilla3")
        return reader.Fail(root, "not a FileZilla site manager file: the root is not <FileZilla3>");
    const pugi::xml_node servers = root.child("Servers");
    if (!servers)
        return reader.Fail(root, "the file has no <Servers>");
    return reader.ReadFolder(servers, std::string(), 0);
}

namespace
{

// A name whose parts between '/' are whole folder names (none empty, none with blanks at its
// ends that reading would trim) goes into folders; any other stays one site name.
std::vector<std::string> FolderPath(const std::string& strName)
{
    std::vector<std::string> arrParts;
    size_t nStart = 0;
    for (size_t nSlash; (nSlash = strName.find('/', nStart)) != std::string::npos;
         nStart = nSlash + 1)
    {
        const std::string strPart = strName.substr(nStart, nSlash - nStart);
        if (strPart.empty() || Trim(strPart) != strPart)
            return {};
        arrParts.push_back(strPart);
    }
    return arrParts;
}

void AddText(pugi::xml_node& parent, const char* pszName, const std::string& strText)
{
    parent.append_child(pszName).text().set(strText.c_str());
}

} // namespace

std::string WriteFileZillaSites(const std::vector<CStationOut>& arrStations,
                                  std::vector<CExportSkip>&)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node servers = doc.append_child("FileZilla3").append_child("Servers");

    for (const CStationOut& station : arrStations)
    {
        const std::vector<std::string> arrFolders = FolderPath(station.m_strName);
        std::string strSiteName = station.m_strName;
        pugi::xml_node parent = servers;
        for (const std::string& strFolder : arrFolders)
        {
            strSiteName.erase(0, strFolder.size() + 1);
            pugi::xml_node found;
            for (pugi::xml_node folder : parent.children("Folder"))
                if (Trim(folder.text().get()) == strFolder)
                    found = folder;
            if (!found)
            {
                found = parent.append_child("Folder");
                found.append_child(pugi::node_pcdata).set_value(strFolder.c_str());
            }
            parent = found;
        }

        pugi::xml_node server = parent.append_child("Server");
        AddText(server, "Host", station.m_strHost);
        AddText(server, "Port", std::to_string(station.m_nPort));
        AddText(server, "Protocol", "0");
        AddText(server, "Type", "0");
        const bool bAnonymous = station.m_strUser == "anonymous" && station.m_strPassword.empty() &&
                                !station.m_bPasswordLeftOut;
        if (bAnonymous)
            AddText(server, "Logontype", "0");
        else
        {
            AddText(server, "User", station.m_strUser);
            if (!station.m_strPassword.empty())
            {
                std::string strBase64(sodium_base64_ENCODED_LEN(station.m_strPassword.size(),
                                                                sodium_base64_VARIANT_ORIGINAL),
                                      '\0');
                sodium_bin2base64(
                    strBase64.data(), strBase64.size(),
                    reinterpret_cast<const unsigned char*>(station.m_strPassword.data()),
                    station.m_strPassword.size(), sodium_base64_VARIANT_ORIGINAL);
                strBase64.resize(strBase64.size() - 1);
                pugi::xml_node pass = server.append_child("Pass");
                pass.append_attribute("encoding") = "base64";
                pass.text().set(strBase64.c_str());
            }
            // Normal logon, or ask for the password when it was left out.
            AddText(server, "Logontype", station.m_bPasswordLeftOut ? "2" : "1");
        }
        AddText(server, "Name", strSiteName);
        AddText(server, "Comments", "");
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}
