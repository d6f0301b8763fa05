// The netrc file, read the way ftp(1) reads it: tokens apart by blanks, tabs, newlines or
// commas, a token in double quotes may hold those, a backslash takes the next character as it
// is. "machine NAME" starts an entry that "login", "password" ("passwd") and "account" fill;
// "default" is the entry for every other machine; "macdef NAME" is followed by the macro's
// lines up to an empty line.
#include "SiteFormats.h"

namespace
{

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == ',';
}

class CTokens
{
public:
    explicit CTokens(const std::string& strText) : m_strText(strText) {}

    // False at the end of the text; m_bUnterminated tells a quote left open from the end.
    bool Next(std::string& strToken, size_t& nStart)
    {
        while (m_nPos < m_strText.size() && IsSeparator(m_strText[m_nPos]))
            ++m_nPos;
        if (m_nPos >= m_strText.size())
            return false;
        nStart = m_nPos;
        strToken.clear();
        if (m_strText[m_nPos] == '"')
        {
            for (++m_nPos; m_nPos < m_strText.size() && m_strText[m_nPos] != '"'; ++m_nPos)
            {
                if (m_strText[m_nPos] == '\\' && m_nPos + 1 < m_strText.size())
                    ++m_nPos;
                strToken += m_strText[m_nPos];
            }
            if (m_nPos >= m_strText.size())
            {
                m_bUnterminated = true;
                return false;
            }
            ++m_nPos;
            return true;
        }
        for (; m_nPos < m_strText.size() && !IsSeparator(m_strText[m_nPos]); ++m_nPos)
        {
            if (m_strText[m_nPos] == '\\' && m_nPos + 1 < m_strText.size())
                ++m_nPos;
            strToken += m_strText[m_nPos];
        }
        return true;
    }

    // Passes over a macro's body: from the end of its line up to and with the next empty line.
    bool SkipMacroBody()
    {
        const size_t nEol = m_strText.find('\n', m_nPos);
        if (nEol == std::string::npos)
            return false;
        const size_t nEnd = m_strText.find("\n\n", nEol);
        if (nEnd == std::string::npos)
            return false;
        m_nPos = nEnd + 2;
        return true;
    }

    bool m_bUnterminated = false;

private:
    const std::string& m_strText;
    size_t m_nPos = 0;
};

} // namespace

bool ReadNetrc(const std::string& strText, CSiteFile& file, CSiteFileError& error)
{
    CTokens tokens(strText);
    const CLineIndex lines(strText);
    std::string strToken;
    size_t nStart = 0;
    // The entry that login and password fill: a machine's, the default's (dropped) or none.
    enum
    {
        kNone,
        kMachine,
        kDefault
    } eEntry = kNone;

    auto fail = [&](size_t nAt, std::string strReason)
    {
        error.m_strWhere = lines.LineAt(nAt);
        error.m_strReason = std::move(strReason);
        return false;
    };
    // The value after a keyword; a file that ends before it is cut short.
    auto value = [&](const std::string& strKeyword, std::string& strValue)
    {
        const size_t nKeyword = nStart;
        if (tokens.Next(strValue, nStart))
            return true;
        return fail(tokens.m_bUnterminated ? nStart : nKeyword,
                    tokens.m_bUnterminated
                        ? "a quoted token is not closed: the file is cut short"
                        : "'" + strKeyword + "' has no value: the file is cut short");
    };

    while (tokens.Next(strToken, nStart))
    {
        const size_t nKeyword = nStart;
        if (strToken == "machine")
        {
            std::string strMachine;
            if (!value(strToken, strMachine))
                return false;
            CSite site;
            site.m_strName = strMachine;
            site.m_strHost = strMachine;
            site.m_strWhere = lines.LineAt(nKeyword);
            file.m_arrSites.push_back(std::move(site));
            eEntry = kMachine;
        }
        else if (strToken == "default")
        {
            file.m_arrNotes.push_back(lines.LineAt(nKeyword) +
                                      ": the default entry names no machine and is passed over");
            eEntry = kDefault;
        }
        else if (strToken == "login" || strToken == "password" || strToken == "passwd" ||
                 strToken == "account")
        {
            std::string strValue;
            if (!value(strToken, strValue))
                return false;
            if (eEntry == kNone)
                return fail(nKeyword, "'" + strToken + "' comes before any machine");
            if (eEntry == kDefault)
                continue;
            CSite& site = file.m_arrSites.back();
            if (strToken == "login")
                site.m_strUser = strValue;
            else if (strToken == "account")
                file.m_arrNotes.push_back(lines.LineAt(nKeyword) +
                                          ": the account of a machine is not kept");
            else
                site.m_strPassword = strValue;
        }
        else if (strToken == "macdef")
        {
            std::string strMacro;
            if (!value(strToken, strMacro))
                return false;
            if (!tokens.SkipMacroBody())
                return fail(nKeyword, "the macro '" + strMacro +
                                          "' does not end with an empty line: the file is cut "
                                          "short");
            file.m_arrNotes.push_back(lines.LineAt(nKeyword) + ": the macro '" + strMacro +
                                      "' is passed over, never run");
        }
        else
        {
            // As ftp(1) does: a word it does not know is passed over with a warning. One note
            // a line, and never the word itself, which may be a misplaced password.
            const std::string strNote =
                lines.LineAt(nKeyword) + ": words that are no netrc keyword are passed over";
            if (file.m_arrNotes.empty() || file.m_arrNotes.back() != strNote)
                file.m_arrNotes.push_back(strNote);
        }
    }
    if (tokens.m_bUnterminated)
        return fail(nStart, "a quoted token is not closed: the file is cut short");
    return true;
}

namespace
{

// Quoted when the token holds what would end it; a backslash guards the quote and itself.
std::string NetrcToken(const std::string& str)
{
    bool bQuote = str.empty();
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

} // namespace

std::string WriteNetrc(const std::vector<CStationOut>& arrStations,
                                  std::vector<CExportSkip>&)
{
    // The format keeps no name and no port: a machine is its address.
    std::string strOut;
    for (const CStationOut& station : arrStations)
    {
        strOut += "machine " + NetrcToken(station.m_strHost);
        if (!station.m_strUser.empty())
            strOut += " login " + NetrcToken(station.m_strUser);
        if (!station.m_strPassword.empty())
            strOut += " password " + NetrcToken(station.m_strPassword);
        strOut += "\n";
    }
    return strOut;
}
