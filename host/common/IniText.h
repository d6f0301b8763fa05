// INI text read one way for every INI file: the host's string file and other programs' files
// alike. A line is "[SECTION]", "KEY=VALUE" or a comment that starts with ';' or '#'. Blanks,
// tabs and carriage returns around a line and around a section's or a key's name are no part
// of them, nor the blanks and tabs between the '=' and the value; the value keeps the rest of
// the line as written, trailing blanks too (a text may end in one). A byte-order mark before
// the first line is passed over, and a CR LF ends a line as an LF does. Names are given as
// written: whether letter case counts is the caller's to say.
//
//     ForEachIniLine(svText, [&](const CIniLine& line) {
//         if (line.eKind == CIniLine::Section)
//             bOurs = line.svName == "Ours";
//         else if (bOurs && line.eKind == CIniLine::Value)
//             Take(line.svName, line.svValue);
//     });
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

struct CIniLine
{
    enum EKind
    {
        Section,    // "[NAME]": svName
        BadSection, // a '[' without a ']' that ends the line: svName is what follows the '['
        Value,      // "KEY=VALUE": svName and svValue
        Other,      // none of these (svText)
    };
    EKind eKind;
    size_t nLine; // counted from 1
    std::string_view svText;
    std::string_view svName;
    std::string_view svValue;
};

namespace ini_detail
{

inline std::string_view Trimmed(std::string_view sv)
{
    const size_t nFirst = sv.find_first_not_of(" \t\r");
    if (nFirst == std::string_view::npos)
        return std::string_view();
    return sv.substr(nFirst, sv.find_last_not_of(" \t\r") - nFirst + 1);
}

} // namespace ini_detail

// Calls fnLine(const CIniLine&) for each line that is neither empty nor a comment, in order; a
// fnLine that returns bool stops the walk by returning false.
template <typename Fn> void ForEachIniLine(std::string_view svText, Fn fnLine)
{
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (svText.starts_with(kByteOrderMark))
        svText.remove_prefix(kByteOrderMark.size());
    size_t nLine = 0;
    while (!svText.empty())
    {
        ++nLine;
        const size_t nEnd = svText.find('\n');
        std::string_view svRaw = svText.substr(0, nEnd);
        svText.remove_prefix(nEnd == std::string_view::npos ? svText.size() : nEnd + 1);
        if (!svRaw.empty() && svRaw.back() == '\r')
            svRaw.remove_suffix(1);

        CIniLine line = {CIniLine::Other, nLine, ini_detail::Trimmed(svRaw), {}, {}};
        if (line.svText.empty() || line.svText.front() == ';' || line.svText.front() == '#')
            continue;
        if (line.svText.front() == '[')
        {
            if (line.svText.size() >= 2 && line.svText.back() == ']')
            {
                line.eKind = CIniLine::Section;
                line.svName = ini_detail::Trimmed(line.svText.substr(1, line.svText.size() - 2));
            }
            else
            {
                line.eKind = CIniLine::BadSection;
                line.svName = line.svText.substr(1);
            }
        }
        else if (const size_t nEquals = svRaw.find('='); nEquals != std::string_view::npos)
        {
            line.eKind = CIniLine::Value;
            line.svName = ini_detail::Trimmed(svRaw.substr(0, nEquals));
            line.svValue = svRaw.substr(nEquals + 1);
            while (!line.svValue.empty() &&
                   (line.svValue.front() == ' ' || line.svValue.front() == '\t'))
                line.svValue.remove_prefix(1);
        }
        if constexpr (std::is_same_v<std::invoke_result_t<Fn, const CIniLine&>, bool>)
        {
            if (!fnLine(static_cast<const CIniLine&>(line)))
                return;
        }
        else
            fnLine(static_cast<const CIniLine&>(line));
    }
}
