// The four windowless exports and the one-station look-up as the host calls them: the module
// loaded with LoadLibraryA, its functions found with GetProcAddress, run in turn over a station
// file from the input, under the code page the input picks. What each call does, and the
// outcome it leaves in the last error, is checked against what the calls before it did.
//
// Input: one byte for the code page (its value mod 5: UTF-8, 932, 936, 949, 950), then the
// calls, each a letter and its arguments, strings ending with a zero byte:
//   L                                      list the names
//   I name                                 a station's details, and its record found
//   A name ip port(4 bytes, little-endian) user password memo    add a station
//   D name                                 delete a station
//   F                                      the rest of the input is the station file
// Any other byte, or the end of the input, ends the calls with no station file at all. The
// station file is written before the first call is made.
#include "support/CorvaneModule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr size_t kMaxCalls = 8;
const char* const kCodePages[] = {nullptr, "932", "936", "949", "950"};

CTempHome* g_pHome = nullptr;

[[noreturn]] void Fail(const std::string& strWhat)
{
    fprintf(stderr, "exports: %s\n", strWhat.c_str());
    abort();
}

// Every call sets the last error as its last act; this value is never one of its outcomes.
constexpr DWORD kUnset = 0xC0FFEE;

// The station file in this home is always a readable regular file, and a damaged one still
// loads: every outcome but the one named is a fault.
void CheckOutcome(DWORD dwError, DWORD dwExpected, const char* pszCall)
{
    if (dwError != dwExpected)
        Fail(std::string(pszCall) + " left the last error " + std::to_string(dwError) + ", not " +
             std::to_string(dwExpected));
}

class CInput
{
public:
    CInput(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool AtEnd() const { return m_nPos >= m_nSize; }
    uint8_t Byte() { return AtEnd() ? 0 : m_pData[m_nPos++]; }
    std::string String()
    {
        std::string str;
        while (!AtEnd() && m_pData[m_nPos] != 0)
            str.push_back(static_cast<char>(m_pData[m_nPos++]));
        if (!AtEnd())
            ++m_nPos;
        return str;
    }
    int32_t Int()
    {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(n);
    }
    std::string Rest()
    {
        std::string str(reinterpret_cast<const char*>(m_pData + m_nPos), m_nSize - m_nPos);
        m_nPos = m_nSize;
        return str;
    }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

struct CCall
{
    char chOp;
    std::string strName;
    std::string strIP;
    int32_t nPort = 0;
    std::string strUser;
    std::string strPassword;
    std::string strMemo;
};

// What RetriveFTPInfoFromName gave for one station.
struct CDetails
{
    std::string strIP;
    int nPort = 0;
    std::string strUser;
    std::string strPassword;

    bool operator==(const CDetails&) const = default;
};

std::vector<std::string> Names()
{
    CStringArray arr;
    // Something already there must go.
    arr.Add("stale");
    SetLastError(kUnset);
    CorvaneModule::Get().pfnList(arr);
    CheckOutcome(GetLastError(), ERROR_SUCCESS, "RetriveFTPStation");
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        names.emplace_back(static_cast<LPCSTR>(arr[i]), static_cast<size_t>(arr[i].GetLength()));
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& s : names)
        if (s == name)
            return true;
    return false;
}

// A buffer of exactly the documented size, so that the sanitizer sees any byte past it.
class CField
{
public:
    CField() : m_pBuffer(new char[FTPINFO_FIELD_BUFFER]) { memset(m_pBuffer.get(), 'X', Size()); }
    char* Get() { return m_pBuffer.get(); }
    bool Untouched() const
    {
        for (size_t i = 0; i < Size(); ++i)
            if (m_pBuffer[i] != 'X')
                return false;
        return true;
    }
    // The text up to its zero, which must lie inside the buffer.
    std::string Text() const
    {
        const void* pEnd = memchr(m_pBuffer.get(), '\0', Size());
        if (pEnd == nullptr)
            Fail("a field was given back without its terminating zero");
        return std::string(m_pBuffer.get(),
                           static_cast<size_t>(static_cast<const char*>(pEnd) - m_pBuffer.get()));
    }

private:
    static constexpr size_t Size() { return FTPINFO_FIELD_BUFFER; }
    std::unique_ptr<char[]> m_pBuffer;
};

std::optional<CDetails> Details(const std::string& name)
{
    CField ip, user, password;
    int nPort = -12345;
    SetLastError(kUnset);
    CorvaneModule::Get().pfnInfo(name.c_str(), ip.Get(), &nPort, user.Get(), password.Get());
    const DWORD dwError = GetLastError();
    if (ip.Untouched() && user.Untouched() && password.Untouched() && nPort == -12345)
    {
        CheckOutcome(dwError, ERROR_NOT_FOUND, "RetriveFTPInfoFromName of a missing station");
        return std::nullopt;
    }
    // A password sealed with a key this user does not have is told; the rest is given, the
    // password empty.
    if (dwError == ERROR_DECRYPTION_FAILED)
    {
        if (!password.Text().empty())
            Fail("a password that could not be opened came back as text");
    }
    else
        CheckOutcome(dwError, ERROR_SUCCESS, "RetriveFTPInfoFromName");
    return CDetails{ip.Text(), nPort, user.Text(), password.Text()};
}

// What FindFTPStationRecord gave for one station: its address and port.
struct CFound
{
    std::string strIP;
    int nPort = 0;
    int nCalls = 0;
};

BOOL TakeFound(const FTPSTATIONRECORD* pRecord, LPARAM lParam)
{
    CFound& found = *reinterpret_cast<CFound*>(lParam);
    found.strIP.assign(pRecord->lpszIP, pRecord->cchIP);
    found.nPort = pRecord->nPort;
    ++found.nCalls;
    return TRUE;
}

std::optional<CFound> Found(const std::string& name)
{
    CFound found;
    const DWORD dwError =
        CorvaneModule::Get().pfnFind(name.c_str(), 0, TakeFound, reinterpret_cast<LPARAM>(&found));
    if (dwError != ERROR_SUCCESS && dwError != ERROR_NOT_FOUND)
        Fail("FindFTPStationRecord failed with " + std::to_string(dwError));
    if (found.nCalls != (dwError == ERROR_SUCCESS ? 1 : 0))
        Fail("FindFTPStationRecord gave " + std::to_string(found.nCalls) + " records");
    if (dwError != ERROR_SUCCESS)
        return std::nullopt;
    return found;
}

// A stored text as a field gives it back: whole when it fits, else cut after the last whole
// character that fits.
void CheckCut(const std::string& strStored, const std::string& strGiven, const char* pszField)
{
    const size_t nMax = FTPINFO_FIELD_BUFFER - 1;
    if (strStored.size() <= nMax)
    {
        if (strGiven != strStored)
            Fail(std::string("the ") + pszField + " came back changed");
        return;
    }
    if (strGiven.size() > nMax || strStored.compare(0, strGiven.size(), strGiven) != 0)
        Fail(std::string("the ") + pszField + " came back as something but a prefix of it");
    LPCSTR pszStart = strStored.c_str();
    LPCSTR p = pszStart;
    while (static_cast<size_t>(p - pszStart) < strGiven.size())
        p = CharNextA(p);
    if (static_cast<size_t>(p - pszStart) != strGiven.size())
        Fail(std::string("the ") + pszField + " was cut inside a character");
    if (static_cast<size_t>(CharNextA(p) - pszStart) <= nMax)
        Fail(std::string("the ") + pszField + " was cut shorter than its buffer needs");
}

void CheckAdded(const CCall& call, const CDetails& given)
{
    CheckCut(call.strIP, given.strIP, "address");
    CheckCut(call.strUser, given.strUser, "user name");
    CheckCut(call.strPassword, given.strPassword, "password");
    if (given.nPort != call.nPort)
        Fail("the port came back changed");
}

// An archive string: its length prefix, then its bytes.
std::string ArchiveString(const std::string& str)
{
    std::string strOut;
    const auto put = [&](uint32_t n, int nBytes)
    {
        for (int i = 0; i < nBytes; ++i)
            strOut.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    };
    const uint32_t nLength = static_cast<uint32_t>(str.size());
    if (nLength < 0xFF)
        put(nLength, 1);
    else
    {
        put(0xFF, 1);
        if (nLength < 0xFFFE)
            put(nLength, 2);
        else
        {
            put(0xFFFF, 2);
            put(nLength, 4);
        }
    }
    return strOut + str;
}

// True when the file ends with the added record as it would stand with its password in clear
// text: the user name, the password, the memo and the anonymous flag (0). The added station
// is the last one in the file. A sealed password starts with a zero byte and ends with bytes
// nobody can choose; a password under four bytes is left out, as those could match by chance.
bool PasswordShowsInClear(const CCall& call, const std::string& strFile)
{
    if (call.strPassword.size() < 4)
        return false;
    const std::string strClear = ArchiveString(call.strUser) + ArchiveString(call.strPassword) +
                                 ArchiveString(call.strMemo) + std::string(4, '\0');
    return strFile.size() >= strClear.size() &&
           strFile.compare(strFile.size() - strClear.size(), strClear.size(), strClear) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pHome = new CTempHome;
    atexit([] { delete g_pHome; });
    // Loaded once, before the first input, as the host does at its start.
    CorvaneModule::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CInput in(pData, nSize);
    const char* pszCodePage = kCodePages[in.Byte() % 5];
    if (pszCodePage != nullptr)
        setenv("WIN32_ACP", pszCodePage, 1);
    else
        unsetenv("WIN32_ACP");

    std::vector<CCall> calls;
    std::optional<std::string> file;
    while (!in.AtEnd() && calls.size() < kMaxCalls)
    {
        CCall call;
        call.chOp = static_cast<char>(in.Byte());
        if (call.chOp == 'F')
        {
            file = in.Rest();
            break;
        }
        if (call.chOp != 'L' && call.chOp != 'I' && call.chOp != 'A' && call.chOp != 'D')
            break;
        if (call.chOp != 'L')
            call.strName = in.String();
        if (call.chOp == 'A')
        {
            call.strIP = in.String();
            call.nPort = in.Int();
            call.strUser = in.String();
            call.strPassword = in.String();
            call.strMemo = in.String();
        }
        calls.push_back(std::move(call));
    }

    std::error_code ec;
    std::filesystem::remove_all(g_pHome->ZarvoDir(), ec);
    std::filesystem::create_directories(g_pHome->ZarvoDir(), ec);
    if (file && !WriteFileBytes(g_pHome->StationFile(), *file))
        Fail("cannot write the station file");

    // What the calls so far say the store holds: the names in order, and the details of every
    // station seen so far (as added, or as first read back).
    std::vector<std::string> names = Names();
    std::map<std::string, CCall> added;
    std::map<std::string, CDetails> read;
    for (const CCall& call : calls)
    {
        switch (call.chOp)
        {
        case 'L':
            break;
        case 'I':
        {
            const std::optional<CDetails> details = Details(call.strName);
            if (details.has_value() != Contains(names, call.strName))
                Fail(details ? "details of a station that is not listed"
                             : "no details of a listed station");
            // The look-up of one station finds the station the details come from.
            const std::optional<CFound> found = Found(call.strName);
            if (found.has_value() != details.has_value())
                Fail("FindFTPStationRecord and RetriveFTPInfoFromName disagree on the station");
            if (!details)
                break;
            // The details end a text at its first zero byte.
            CheckCut(found->strIP.c_str(), details->strIP, "address found");
            if (found->nPort != details->nPort)
                Fail("FindFTPStationRecord gave another port");
            if (auto it = added.find(call.strName); it != added.end())
                CheckAdded(it->second, *details);
            else if (auto [itRead, bNew] = read.emplace(call.strName, *details);
                     !bNew && !(itRead->second == *details))
                Fail("a station's details changed while nobody changed it");
            break;
        }
        case 'A':
        {
            const std::string before = ReadFileBytes(g_pHome->StationFile());
            SetLastError(kUnset);
            const bool bAdded = CorvaneModule::Get().pfnAdd(
                call.strName.c_str(), call.strIP.c_str(), call.nPort, call.strUser.c_str(),
                call.strPassword.c_str(), call.strMemo.c_str());
            // Only a taken name can refuse an add here.
            CheckOutcome(GetLastError(), bAdded ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS,
                         "AddNewFTPStation");
            if (bAdded)
            {
                if (Contains(names, call.strName))
                    Fail("a name already stored was added again");
                names.push_back(call.strName);
                added[call.strName] = call;
                read.erase(call.strName);
                if (PasswordShowsInClear(call, ReadFileBytes(g_pHome->StationFile())))
                    Fail("the password of an added station stands in the file in clear text");
            }
            else if (ReadFileBytes(g_pHome->StationFile()) != before)
                Fail("a refused add changed the station file");
            break;
        }
        case 'D':
            SetLastError(kUnset);
            CorvaneModule::Get().pfnDelete(call.strName.c_str());
            CheckOutcome(GetLastError(),
                         Contains(names, call.strName) ? ERROR_SUCCESS : ERROR_NOT_FOUND,
                         "DeleteFTPStation");
            std::erase(names, call.strName);
            added.erase(call.strName);
            read.erase(call.strName);
            break;
        }
        if (Names() != names)
            Fail(std::string("the names after '") + call.chOp + "' are not what the calls made");
    }
    return 0;
}
