// Texts by key from the host's INI string file.
#include <ZarvoCommon.h>

#include "HostDirectory.h"
#include "IniText.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace
{

// INI names ignore letter case, ASCII only: the bytes of other characters are compared as
// they are, so no code page is assumed.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string strBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return strBytes;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The last string file read, kept while the file is unchanged: a dialog asks for a dozen texts
// as it opens, and each would read and close the file again. A file is known unchanged when
// its identity, size and times are those it had when read. Times move in coarse steps, so a
// file written in the seconds before it was read may change again without any of them
// moving: such a file is read afresh every time.
class CStringFileCache
{
public:
    std::optional<std::string> Read(const std::string& strPath, const struct stat& st)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bValid && strPath == m_strPath && st.st_dev == m_st.st_dev &&
            st.st_ino == m_st.st_ino && st.st_size == m_st.st_size &&
            SameTime(st.st_mtim, m_st.st_mtim) && SameTime(st.st_ctim, m_st.st_ctim))
            return m_strBytes;
        m_bValid = false;
        timespec tNow = {};
        clock_gettime(CLOCK_REALTIME, &tNow);
        std::optional<std::string> bytes = ReadWholeFile(strPath);
        constexpr time_t kSettled = 2;
        if (bytes && st.st_mtim.tv_sec + kSettled < tNow.tv_sec &&
            st.st_ctim.tv_sec + kSettled < tNow.tv_sec)
        {
            m_strPath = strPath;
            m_st = st;
            m_strBytes = *bytes;
            m_bValid = true;
        }
        return bytes;
    }

private:
    std::mutex m_lock;
    bool m_bValid = false;
    std::string m_strPath;
    struct stat m_st = {};
    std::string m_strBytes;
};

std::optional<std::string> ReadStringFileAt(const std::string& strPath)
{
    static CStringFileCache* s_pCache = new CStringFileCache;
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return s_pCache->Read(strPath, st);
}

// The value of key in section, the first one in the file; nothing when it is not there. A
// section header without its ']' leaves the section before it: its keys are in neither.
std::optional<std::string_view> FindValue(std::string_view svFile, std::string_view svSection,
                                          std::string_view svKey)
{
    bool bInSection = false;
    std::optional<std::string_view> value;
    ForEachIniLine(
        svFile,
        [&](const CIniLine& line)
        {
            if (line.eKind == CIniLine::Section || line.eKind == CIniLine::BadSection)
                bInSection = line.eKind == CIniLine::Section && EqualNoCase(line.svName, svSection);
            else if (bInSection && line.eKind == CIniLine::Value && EqualNoCase(line.svName, svKey))
                value = line.svValue;
            return !value;
        });
    return value;
}

// The default string file is installed with the library, in the data tree that
// CORVANE_DATA_FROM_LIBDIR leads to from the library's directory; the build tree is laid out
// the same way.
std::string DefaultStringFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&DefaultStringFile), &info) == 0 ||
        info.dli_fname == nullptr)
        return std::string();
    std::string strLibrary = info.dli_fname;
    const size_t nSlash = strLibrary.find_last_of('/');
    const std::string strLibDir = nSlash == std::string::npos ? "." : strLibrary.substr(0, nSlash);
    // The data directory resolved once: the file is looked at on every call, and a path
    // without the ".." costs less to look up.
    const std::string strShare = strLibDir + "/" CORVANE_DATA_FROM_LIBDIR;
    char szResolved[PATH_MAX];
    if (realpath(strShare.c_str(), szResolved) != nullptr)
        return std::string(szResolved) + "/strings.ini";
    return strShare + "/strings.ini";
}

std::optional<std::string> ReadStringFile()
{
    const std::string strHostDir = detail::HostDirectory();
    if (!strHostDir.empty())
    {
        // An override that cannot be read falls back to the installed texts.
        if (std::optional<std::string> file = ReadStringFileAt(strHostDir + "/strings.ini"))
            return file;
    }
    static const std::string s_strDefault = DefaultStringFile();
    if (s_strDefault.empty())
        return std::nullopt;
    return ReadStringFileAt(s_strDefault);
}

} // namespace

CString LoadStringFromFile(CString strSection, CString strKey, CString strDefault)
{
    // An edited file shows at the next call.
    const std::optional<std::string> file = ReadStringFile();
    if (!file)
        return strDefault;
    const std::string_view svSection(static_cast<LPCSTR>(strSection),
                                     static_cast<size_t>(strSection.GetLength()));
    const std::string_view svKey(static_cast<LPCSTR>(strKey),
                                 static_cast<size_t>(strKey.GetLength()));
    const std::optional<std::string_view> value = FindValue(*file, svSection, svKey);
    if (!value)
        return strDefault;
    return CString(value->data(), static_cast<int>(value->size()));
}
