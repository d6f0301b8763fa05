// The picture of the manager in the README is what the dialog draws for the README's example
// file, so that it never goes stale.
#include "ManagerScript.h"

#include <sstream>

namespace
{

// The lines of the README's picture: the fenced block after the picture's marker.
std::string ReadmePicture()
{
    std::istringstream in(ReadFileBytes(std::string(CORVANE_SOURCE_DIR) + "/README.md"));
    std::string strLine;
    bool bMarker = false;
    bool bInside = false;
    std::string strPicture;
    while (std::getline(in, strLine))
    {
        if (!bMarker)
            bMarker = strLine.find("<!-- picture of the manager") != std::string::npos;
        else if (!bInside)
            bInside = strLine.rfind("```", 0) == 0;
        else if (strLine.rfind("```", 0) == 0)
            return strPicture;
        else
            strPicture += strLine + "\n";
    }
    return "";
}

TEST_F(ManagerTest, TheReadmesPictureIsWhatTheDialogDraws)
{
    // What the README's two add commands make.
    WriteStations({{"alpha", "ftp.example.org", 21, "joe", "secret", "the memo", FALSE},
                   {"beta", "10.0.0.2", 2121, "", "", "", FALSE}},
                  "");
    const std::string strPicture = ReadmePicture();
    ASSERT_FALSE(strPicture.empty()) << "no picture in the README";
    Run(
        [&]
        {
            m_display.Then([&](const win32::Screen& screen)
                           { EXPECT_EQ(screen.ToText(), strPicture) << screen.ToText(); });
        });
}

// clang-format off
const char kEmptyManager[] =
        "┌─ FTP Station Manager ─────────────────────────────────────────────────────[x]┐\n"
        "│                          ┌ FTP Information ───────────────────────────────┐  │\n"
        "│  ┌────────────────────┐  │                                                │  │\n"
        "│  │└─FTP Address       │  │                                                │  │\n"
        "│  │                    │  │Site Name:    [                               ] │  │\n"
        "│  │                    │  │                                                │  │\n"
        "│  │                    │  │IP Address:   [               ] Port: [21    ]  │  │\n"
        "│  │                    │  │                                                │  │\n"
        "│  │                    │  │                                                │  │\n"
        "│  │                    │  │UserName:     [               ] [ ] Anonymous   │  │\n"
        "│  │                    │  │                                                │  │\n"
        "│  │                    │  │Password:     [               ]                 │  │\n"
        "│  │                    │  │                                                │  │\n"
        "│  │                    │  │              ┌───────────────────────────────┐ │  │\n"
        "│  │                    │  │Memo:         │                              ▲│ │  │\n"
        "│  │                    │  │              │                              ░│ │  │\n"
        "│  │                    │  │              │                              ░│ │  │\n"
        "│  │                    │  │              │                              ░│ │  │\n"
        "│  │                    │  │              │                              ░│ │  │\n"
        "│  │                    │  │              │                              ▼│ │  │\n"
        "│  │                    │  │              └───────────────────────────────┘ │  │\n"
        "│  └────────────────────┘  └────────────────────────────────────────────────┘  │\n"
        "│                                                                              │\n"
        "│         [ Add ]                      [ Apply ]            [ Connect ]        │\n"
        "│                                                                              │\n"
        "│        [ Delete ]                                          < Close >         │\n"
        "│                                                                              │\n"
        "└──────────────────────────────────────────────────────────────────────────────┘\n";
// clang-format on

// Without a station file: the root alone, the station's fields empty and dimmed, Apply,
// Connect and Delete off.
TEST_F(ManagerTest, WithoutStationsTheScreenIsThis)
{
    Run(
        [&]
        {
            m_display.Then([&](const win32::Screen& screen)
                           { EXPECT_EQ(screen.ToText(), kEmptyManager) << screen.ToText(); });
        });
}

} // namespace
