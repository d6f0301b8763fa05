// The shipped texts give every control of a dialog its own Alt+letter.
#include "support/TempHome.h"

#include <ZarvoCommon.h>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace
{

// The letter after the first single '&' ("&&" shows an '&'), in lower case; 0 when none.
char MnemonicOf(const std::string& strText)
{
    for (size_t i = 0; i + 1 < strText.size(); ++i)
    {
        if (strText[i] != '&')
            continue;
        if (strText[i + 1] != '&')
            return static_cast<char>(std::tolower(static_cast<unsigned char>(strText[i + 1])));
        ++i;
    }
    return 0;
}

TEST(MnemonicOf, ReadsTheMarkedLetter)
{
    EXPECT_EQ(MnemonicOf("A&pply"), 'p');
    EXPECT_EQ(MnemonicOf("&Close"), 'c');
    EXPECT_EQ(MnemonicOf("Fish && &Chips"), 'c');
    EXPECT_EQ(MnemonicOf("R&&D"), 0);
    EXPECT_EQ(MnemonicOf("Trailing&"), 0);
}

struct DialogTexts
{
    const char* pszDialog;
    std::vector<const char*> arrKeys;   // every control text the dialog takes from the file
    std::vector<const char*> arrFixed;  // texts it shows as they are
    std::vector<const char*> arrMarked; // keys that must have a mnemonic
};

TEST(DefaultStrings, NoTwoControlsOfADialogShareAMnemonic)
{
    CTempHome home; // no override: the default file
    const DialogTexts kDialogs[] = {
        {"station manager",
         {"IDS_ADDFTPADDRESS", "IDS_DELETE", "IDS_APPLY", "IDS_CONNECT", "IDS_CLOSE", "IDS_FTPINFO",
          "IDS_FTPNAME", "IDS_IP", "IDS_PORT", "IDS_USERNAME", "IDS_PASSWORD", "IDS_MEMO"},
         {"Anonymous"},
         {"IDS_ADDFTPADDRESS", "IDS_DELETE", "IDS_APPLY", "IDS_CONNECT", "IDS_CLOSE"}},
        {"new station", {"IDS_STATIONNAME", "IDS_OK", "IDS_CANCEL"}, {}, {}},
    };
    for (const DialogTexts& d : kDialogs)
    {
        SCOPED_TRACE(d.pszDialog);
        std::map<char, std::string> mapOwners;
        std::map<std::string, std::string> mapTexts;
        for (const char* pszKey : d.arrKeys)
            mapTexts[pszKey] = static_cast<LPCSTR>(LoadStringFromFile("Corvane", pszKey, ""));
        for (const char* pszFixed : d.arrFixed)
            mapTexts[pszFixed] = pszFixed;
        for (const auto& [strWho, strText] : mapTexts)
        {
            const char chMnemonic = MnemonicOf(strText);
            if (chMnemonic == 0)
                continue;
            const auto [it, bNew] = mapOwners.emplace(chMnemonic, strWho);
            EXPECT_TRUE(bNew) << "Alt+" << chMnemonic << ": " << it->second << " and " << strWho;
        }
        for (const char* pszKey : d.arrMarked)
            EXPECT_NE(MnemonicOf(mapTexts[pszKey]), 0) << pszKey << ": " << mapTexts[pszKey];
    }
}

} // namespace
