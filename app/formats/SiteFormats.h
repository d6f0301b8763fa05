// Other FTP clients' files of sites: what a reader finds in one and what a writer puts there.
// Texts are UTF-8 on both sides, as the files keep them; the code page is the caller's concern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a site and a station both have, as the file holds it.
struct CSiteFields
{
    std::string m_strName;
    std::string m_strHost;
    int m_nPort = 21;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strMemo;
    // An anonymous login; for a site read, m_strUser and m_strPassword are then empty.
    bool m_bAnonymous = false;
};

// One site as a file describes it.
struct CSite : CSiteFields
{
    // Where the file holds it, for messages: "line 12", "[Sessions\Home]".
    std::string m_strWhere;
    // Why this is no site for a station (another protocol, a malformed entry); empty for an FTP
    // site. A skipped site keeps its name as far as it is known, and no user or password.
    std::string m_strSkip;
    // What the station will not keep of the site, for the import to tell.
    std::string m_strNote;
};

struct CSiteFile
{
    std::vector<CSite> m_arrSites;
    // What the reader passed over on purpose, each with where it stands.
    std::vector<std::string> m_arrNotes;
};

// Why a file cannot be read: where in it, and the reason. Never holds a password.
struct CSiteFileError
{
    std::string m_strWhere;
    std::string m_strReason;
};

// A station as an export writes it; m_strPassword is empty when passwords are left out.
struct CStationOut : CSiteFields
{
    // The station has a password that was left out.
    bool m_bPasswordLeftOut = false;
};

// A station a writer left out: its name as given and why the format cannot carry it.
struct CExportSkip
{
    std::string m_strName;
    std::string m_strReason;
};

// A reader fills file and returns true, or says why not in error; on false file is undefined.
// A malformed entry is a site of the file with its reason in m_strSkip; only a file that is not
// of the format at all (XML that is not well formed, another root) fails whole. Never throws:
// running out of memory fails the file.
typedef bool (*PFN_READSITES)(const std::string& strText, CSiteFile& file, CSiteFileError& error);
// The file's text for arrStations; each station the format cannot carry is left out and added
// to arrSkipped. May throw std::bad_alloc.
typedef std::string (*PFN_WRITESITES)(const std::vector<CStationOut>& arrStations,
                                      std::vector<CExportSkip>& arrSkipped);

struct CSiteFormat
{
    const char* pszName;
    PFN_READSITES pfnRead;
    // Null for a format that is only read.
    PFN_WRITESITES pfnWrite;
};

// The format of that name, or null.
const CSiteFormat* FindSiteFormat(const std::string& strName);
// The names of every format, and of those that can be written, as "a, b, c".
std::string SiteFormatNames(bool bWritable);

bool ReadFileZillaSites(const std::string& strText, CSiteFile& file, CSiteFileError& error);
std::string WriteFileZillaSites(const std::vector<CStationOut>& arrStations,
                                std::vector<CExportSkip>& arrSkipped);
bool ReadNetrc(const std::string& strText, CSiteFile& file, CSiteFileError& error);
std::string WriteNetrc(const std::vector<CStationOut>& arrStations,
                       std::vector<CExportSkip>& arrSkipped);
bool ReadLftpBookmarks(const std::string& strText, CSiteFile& file, CSiteFileError& error);
std::string WriteLftpBookmarks(const std::vector<CStationOut>& arrStations,
                               std::vector<CExportSkip>& arrSkipped);
bool ReadWinScpSessions(const std::string& strText, CSiteFile& file, CSiteFileError& error);

// The deepest a FileZilla site may sit in folders, read or written: a site deeper is skipped,
// and a name with more parts keeps the rest in the site's own name.
constexpr int kFileZillaMaxFolders = 100;

// How every writer and its reader tell an anonymous login: the flag, or the user "anonymous"
// with no password.
bool IsAnonymousStation(const CStationOut& station);
// What a reader does when memory runs out: the file emptied, error says so with no place.
bool FailOutOfMemory(CSiteFile& file, CSiteFileError& error);

// Shared by the readers: line numbers of byte offsets, each found without walking the text
// again, so that naming every site's line stays linear in the file.
class CLineIndex
{
public:
    explicit CLineIndex(const std::string& strText);
    // "line N" for the line that holds byte nOffset.
    std::string LineAt(size_t nOffset) const;

private:
    std::vector<size_t> m_arrLineStarts;
};
// How often strWhat stands in strText: an upper bound of the sites, reserved before reading so
// that they are not moved and doubled as they grow.
size_t CountOccurrences(const std::string& strText, const char* pszWhat);
// The text without the blanks, tabs and carriage returns around it.
std::string_view TrimLine(std::string_view str);

// Calls fnLine(line, nLine) for every line of text that is not empty once trimmed (TrimLine),
// its number counted from 1; a CR LF ends a line as an LF does.
template <typename Fn> void ForEachLine(std::string_view text, Fn fnLine)
{
    size_t nLineStart = 0;
    for (size_t nLine = 1; nLineStart < text.size(); ++nLine)
    {
        size_t nEnd = text.find('\n', nLineStart);
        if (nEnd == std::string_view::npos)
            nEnd = text.size();
        const std::string_view line = TrimLine(text.substr(nLineStart, nEnd - nLineStart));
        nLineStart = nEnd + 1;
        if (!line.empty())
            fnLine(line, nLine);
    }
}

// The value of a hexadecimal digit, -1 for any other character.
int HexValue(char c);

// A port as a file writes it: a decimal number from 1 to 65535, nothing else.
bool ParseSitePort(const std::string& strText, int& nPort);
// Percent-decoding of URLs and of names that clients percent-encode; false for a bad escape.
bool PercentDecode(const std::string& strText, std::string& strOut);
// Percent-encodes every byte but the unreserved ones of URLs.
std::string PercentEncode(const std::string& strText);
