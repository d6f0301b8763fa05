// The netrc file, read the way ftp(1), curl and Python read it: tokens apart by blanks, tabs,
// line ends (LF or CR LF) or commas, a token in double quotes may hold those, a backslash takes
// the next character as it is. "machine NAME" starts an entry that "login", "password"
// ("passwd") and "account" fill; "default" is the entry for every other machine; "macdef NAME"
// is followed by the macro's lines up to an empty line. Where a keyword is expected, a token
// that begins with '#' comments out the rest of its line; a value is data whatever it begins
// with.
#include "SiteFormats.h"

#include <cstring>
#include <new>
#include <unordered_set>

namespace
{

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

class CTokens
{
public:
    explicit CTokens(const std::string& strText) : m_strText(strText) {}

    // False at the end of the text; m_bUnterminated tells a quote left open from the end.
    // m_nLine is then the line where the token starts.
    bool Next(std::string& strToken)
    {
        while (m_nPos < m_strText.size() && IsSeparator(m_strText[m_nPos]))
            Advance();
        m_nLine = m_nPosLine;
        if (m_nPos >= m_strText.size())
            return false;
        m_bComment = m_strText[m_nPos] == '#';
        strToken.clear();
        if (m_strText[m_nPos] == '"')
        {
            for (Advance(); m_nPos < m_strText.size() && m_strText[m_nPos] != '"'; Advance())
            {
                if (m_strText[m_nPos] == '\\' && m_nPos + 1 < m_strText.size())
                    Advance();
                strToken += m_strText[m_nPos];
            }
            if (m_nPos >= m_strText.size())
            {
                m_bUnterminated = true;
                return false;
            }
            Advance();
            return true;
        }
        for (; m_nPos < m_strText.size() && !IsSeparator(m_strText[m_nPos]); Advance())
        {
            if (m_strText[m_nPos] == '\\' && m_nPos + 1 < m_strText.size())
                Advance();
            strToken += m_strText[m_nPos];
        }
        return true;
    }

    // The last token was a comment: on to the next line.
    void SkipLine()
    {
        const size_t nEol = m_strText.find('\n', m_nPos);
        m_nPos = nEol == std::string::npos ? m_strText.size() : nEol;
    }

    // Passes over a macro's body: from the end of its line up to and with the next empty line
    // (one that is nothing or a CR alone). False when the text ends first.
    bool SkipMacroBody()
    {
        SkipLine();
        while (m_nPos < m_strText.size())
        {
            Advance();
            if (m_nPos >= m_strText.size())
                return false;
            if (m_strText[m_nPos] == '\n' || m_strText[m_nPos] == '\r')
            {
                SkipLine();
                return true;
            }
            SkipLine();
        }
        return false;
    }

    bool m_bUnterminated = false;
    // The token begins with '#' as written, not through a backslash.
    bool m_bComment = false;
    size_t m_nLine = 1;

private:
    void Advance()
    {
        if (m_strText[m_nPos] == '\n')
            ++m_nPosLine;
        ++m_nPos;
    }

    const std::string& m_strText;
    size_t m_nPos = 0;
    size_t m_nPosLine = 1;
};

std::string LineName(size_t nLine)
{
    return "line " + std::to_string(nLine);
}

void ReadTokens(const std::string& strText, CSiteFile& file)
{
    CTokens tokens(strText);
    std::string strToken;
    // The entry that login and password fill: a machine's, the default's (dropped) or none.
    enum
    {
        kNone,
        kMachine,
        kDefault
    } eEntry = kNone;
    file.m_arrSites.reserve(CountOccurrences(strText, "machine"));

    // A malformed entry: the machine's own when one is open, else one of its own.
    auto skip = [&](size_t nLine, std::string strReason)
    {
        if (eEntry != kMachine)
        {
            file.m_arrSites.emplace_back();
            eEntry = kMachine;
        }
        CSite& site = file.m_arrSites.back();
        site.m_strWhere = LineName(nLine);
        site.m_strSkip = std::move(strReason);
        site.m_strUser.clear();
        explicit_bzero(site.m_strPassword.data(), site.m_strPassword.size());
        site.m_strPassword.clear();
        site.m_bAnonymous = false;
    };
    // The value after a keyword; a file that ends before it is cut short.
    auto value = [&](const std::string& strKeyword, size_t nKeywordLine, std::string& strValue)
    {
        if (tokens.Next(strValue))
            return true;
        if (tokens.m_bUnterminated)
            skip(tokens.m_nLine, "a quoted token is not closed: the file is cut short");
        else
            skip(nKeywordLine, "'" + strKeyword + "' has no value: the file is cut short");
        return false;
    };

    while (tokens.Next(strToken))
    {
        const size_t nLine = tokens.m_nLine;
        if (tokens.m_bComment)
        {
            tokens.SkipLine();
            continue;
        }
        if (strToken == "machine")
        {
            CSite site;
            site.m_strWhere = LineName(nLine);
            file.m_arrSites.push_back(std::move(site));
            eEntry = kMachine;
            std::string strMachine;
            if (!value(strToken, nLine, strMachine))
                return;
            if (strMachine.empty())
            {
                skip(nLine, "'machine' names no machine");
                continue;
            }
            file.m_arrSites.back().m_strName = strMachine;
            file.m_arrSites.back().m_strHost = std::move(strMachine);
        }
        else if (strToken == "default")
        {
            file.m_arrNotes.push_back(LineName(nLine) +
                                      ": the default entry names no machine and is passed over");
            eEntry = kDefault;
        }
        else if (strToken == "login" || strToken == "password" || strToken == "passwd" ||
                 strToken == "account")
        {
            std::string strValue;
            if (eEntry == kNone)
            {
                // Reported as an entry of its own, which the next machine does not continue.
                skip(nLine, "'" + strToken + "' comes before any machine");
                eEntry = kNone;
                const bool bValue = tokens.Next(strValue);
                explicit_bzero(strValue.data(), strValue.size());
                if (!bValue)
                    break;
                continue;
            }
            if (!value(strToken, nLine, strValue))
                return;
            if (eEntry == kDefault)
                continue;
            CSite& site = file.m_arrSites.back();
            if (!site.m_strSkip.empty())
                continue;
            if (strToken == "login")
                site.m_strUser = std::move(strValue);
            else if (strToken == "account")
                file.m_arrNotes.push_back(LineName(nLine) +
                                          ": the account of a machine is not kept");
            else
            {
                explicit_bzero(site.m_strPassword.data(), site.m_strPassword.size());
                site.m_strPassword = strValue;
            }
            explicit_bzero(strValue.data(), strValue.size());
        }
        else if (strToken == "macdef")
        {
            // Whatever the macro stands in, it ends the entry before it.
            eEntry = kNone;
            std::string strMacro;
            if (!tokens.Next(strMacro))
            {
                file.m_arrNotes.push_back(LineName(nLine) +
                                          ": a macro without a name ends the file");
                break;
            }
            if (tokens.SkipMacroBody())
                file.m_arrNotes.push_back(LineName(nLine) + ": the macro '" + strMacro +
                                          "' is passed over, never run");
            else
                file.m_arrNotes.push_back(LineName(nLine) + ": the macro '" + strMacro +
                                          "' is passed over, never run; with no empty line "
                                          "after it, it runs to the end of the file");
        }
        else
        {
            // As ftp(1) does: a word it does not know is passed over with a warning. One note
            // a line, and never the word itself, which may be a misplaced password.
            std::string strNote =
                LineName(nLine) + ": words that are no netrc keyword are passed over";
            if (file.m_arrNotes.empty() || file.m_arrNotes.back() != strNote)
                file.m_arrNotes.push_back(std::move(strNote));
        }
        explicit_bzero(strToken.data(), strToken.size());
    }
    if (tokens.m_bUnterminated)
        skip(tokens.m_nLine, "a quoted token is not closed: the file is cut short");
    explicit_bzero(strToken.data(), strToken.size());
}

} // namespace

bool ReadNetrc(const std::string& strText, CSiteFile& file, CSiteFileError& error)
{
    try
    {
        ReadTokens(strText, file);
        // A machine that says "login anonymous" and no password is ftp's anonymous login.
        for (CSite& site : file.m_arrSites)
            if (site.m_strSkip.empty() && site.m_strUser == "anonymous" &&
                site.m_strPassword.empty())
            {
                site.m_strUser.clear();
                site.m_bAnonymous = true;
            }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return FailOutOfMemory(file, error);
    }
}

namespace
{

// Quoted when the token holds what would end it, or would start a comment; a backslash guards
// the quote and itself.
std::string NetrcToken(const std::string& str)
{
    bool bQuote = str.empty() || str.front() == '#';
    for (char c : str)
        if (IsSeparator(c) || c == '"' || c == '\\')
            bQuote = true;
    if (!bQuote)
        return str;
    std::string strOut = "\"";
    for (char c : str)
    {
        if (c == '"' || c == '\\')
            strOut += '\\';
        strOut += c;
    }
    return strOut + "\"";
}

bool HasLineBreak(const std::string& str)
{
    return str.find_first_of("\r\n") != std::string::npos;
}

// Machines are host names, which know no letter case.
std::string LowerAscii(std::string str)
{
    for (char& c : str)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return str;
}

} // namespace

std::string WriteNetrc(const std::vector<CStationOut>& arrStations,
                       std::vector<CExportSkip>& arrSkipped)
{
    // The format keeps no name and no port: a machine is its address, and the programs that
    // read the file take the first entry of a machine.
    std::string strOut;
    std::unordered_set<std::string> setMachines;
    for (const CStationOut& station : arrStations)
    {
        const bool bAnonymous = IsAnonymousStation(station);
        const std::string& strUser = bAnonymous ? std::string("anonymous") : station.m_strUser;
        const std::string& strPassword = bAnonymous ? std::string() : station.m_strPassword;
        if (station.m_strHost.empty())
        {
            arrSkipped.push_back({station.m_strName, "it has no address"});
            continue;
        }
        // curl reads a netrc line by line, quotes or not.
        if (HasLineBreak(station.m_strHost) || HasLineBreak(strUser) || HasLineBreak(strPassword))
        {
            arrSkipped.push_back(
                {station.m_strName, "a line break in a netrc entry is not read back as one"});
            continue;
        }
        if (!setMachines.insert(LowerAscii(station.m_strHost)).second)
        {
            arrSkipped.push_back({station.m_strName,
                                  "a netrc keeps one entry per address (ports and users are not "
                                  "told apart) and an earlier station has this address"});
            continue;
        }
        strOut += "machine " + NetrcToken(station.m_strHost);
        if (!strUser.empty())
            strOut += " login " + NetrcToken(strUser);
        if (!strPassword.empty())
            strOut += " password " + NetrcToken(strPassword);
        strOut += "\n";
    }
    return strOut;
}
