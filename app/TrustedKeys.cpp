#include "TrustedKeys.h"

#include "HostText.h"

#include <common/HostDirectory.h>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{

constexpr const char kPrefix[] = "SHA256:";
constexpr size_t kDigestSize = crypto_hash_sha256_BYTES;

std::string Base64(const unsigned char* p, size_t n)
{
    std::string str(sodium_base64_encoded_len(n, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(str.data(), str.size(), p, n, sodium_base64_VARIANT_ORIGINAL);
    str.resize(strlen(str.c_str()));
    return str;
}

std::string SystemError(int nErrno)
{
    std::string str = strerror(nErrno);
    if (!str.empty() && str[0] >= 'A' && str[0] <= 'Z')
        str[0] = static_cast<char>(str[0] - 'A' + 'a');
    return str;
}

// A line: the fingerprint, the port and the address as stored, which runs to the line's end.
struct CKeyLine
{
    std::string m_strKey;
    int m_nPort = 0;
    std::string m_strAddress;
};

bool ParseLine(const std::string& strLine, CKeyLine& line)
{
    const size_t nFirst = strLine.find(' ');
    const size_t nSecond = nFirst == std::string::npos ? nFirst : strLine.find(' ', nFirst + 1);
    if (nSecond == std::string::npos)
        return false;
    line.m_strKey = strLine.substr(0, nFirst);
    const std::string strPort = strLine.substr(nFirst + 1, nSecond - nFirst - 1);
    if (strPort.empty() || strPort.size() > 5 ||
        strPort.find_first_not_of("0123456789") != std::string::npos)
        return false;
    line.m_nPort = std::stoi(strPort);
    line.m_strAddress = strLine.substr(nSecond + 1);
    return IsKeyFingerprint(line.m_strKey);
}

// The file's lines; an absent file has none.
bool ReadLines(const std::string& strPath, std::vector<std::string>& arrLines,
               std::string& strError)
{
    std::ifstream file(strPath);
    if (!file)
    {
        if (errno == ENOENT)
            return true;
        strError = "cannot read " + EscapeText(strPath) + ": " + SystemError(errno);
        return false;
    }
    for (std::string strLine; std::getline(file, strLine);)
        arrLines.push_back(strLine);
    if (file.bad())
    {
        strError = "cannot read " + EscapeText(strPath) + ": a read error";
        return false;
    }
    return true;
}

} // namespace

bool IsKeyFingerprint(const std::string& strText)
{
    if (!strText.starts_with(kPrefix))
        return false;
    const std::string strBase64 = strText.substr(sizeof kPrefix - 1);
    unsigned char arrDigest[kDigestSize + 1];
    size_t nDigest = 0;
    const char* pEnd = nullptr;
    return sodium_base642bin(arrDigest, sizeof arrDigest, strBase64.data(), strBase64.size(),
                             nullptr, &nDigest, &pEnd, sodium_base64_VARIANT_ORIGINAL) == 0 &&
           pEnd == strBase64.data() + strBase64.size() && nDigest == kDigestSize;
}

std::string KeyFingerprint(const unsigned char* pKey, size_t nKey)
{
    unsigned char arrDigest[kDigestSize];
    crypto_hash_sha256(arrDigest, pKey, nKey);
    return kPrefix + Base64(arrDigest, sizeof arrDigest);
}

std::string CurlPin(const std::string& strFingerprint)
{
    return "sha256//" + strFingerprint.substr(sizeof kPrefix - 1);
}

std::string TrustedKeysPath()
{
    const std::string strDir = detail::HostDirectory();
    if (strDir.empty())
        return std::string();
    return strDir + (strDir == "/" ? "" : "/") + kTrustedKeysFile;
}

bool FindTrustedKey(const std::string& strAddress, int nPort, std::optional<std::string>& key,
                    std::string& strError)
{
    key.reset();
    const std::string strPath = TrustedKeysPath();
    if (strPath.empty())
        return true;
    std::vector<std::string> arrLines;
    if (!ReadLines(strPath, arrLines, strError))
        return false;
    for (const std::string& strLine : arrLines)
    {
        CKeyLine line;
        if (ParseLine(strLine, line) && line.m_nPort == nPort && line.m_strAddress == strAddress)
            key = line.m_strKey;
    }
    return true;
}

bool StoreTrustedKey(const std::string& strAddress, int nPort, const std::string& strFingerprint,
                     std::string& strError)
{
    const std::string strPath = TrustedKeysPath();
    if (strPath.empty())
    {
        strError = "the host directory is not known (set ZARVO_HOME or HOME)";
        return false;
    }
    // One line holds one address: a line break in it would make a line of its own.
    if (strAddress.find_first_of("\r\n") != std::string::npos)
    {
        strError = "the stored address holds a line break";
        return false;
    }
    std::vector<std::string> arrLines;
    if (!ReadLines(strPath, arrLines, strError))
        return false;
    std::string strText;
    for (const std::string& strLine : arrLines)
    {
        CKeyLine line;
        if (ParseLine(strLine, line) && line.m_nPort == nPort && line.m_strAddress == strAddress)
            continue;
        strText += strLine + "\n";
    }
    strText += strFingerprint + " " + std::to_string(nPort) + " " + strAddress + "\n";

    const std::string strDir = strPath.substr(0, strPath.rfind('/') + 1);
    if (mkdir(strDir.c_str(), 0700) != 0 && errno != EEXIST)
    {
        strError = "cannot make " + EscapeText(strDir) + ": " + SystemError(errno);
        return false;
    }
    std::string strTemp = strPath + ".XXXXXX";
    const int fd = mkostemp(strTemp.data(), O_CLOEXEC);
    if (fd < 0)
    {
        strError = "cannot write " + EscapeText(strPath) + ": " + SystemError(errno);
        return false;
    }
    size_t nDone = 0;
    int nError = 0;
    if (fchmod(fd, 0600) != 0)
        nError = errno;
    while (nError == 0 && nDone < strText.size())
    {
        const ssize_t n = write(fd, strText.data() + nDone, strText.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            nError = errno;
        else
            nDone += static_cast<size_t>(n);
    }
    if (nError == 0 && fsync(fd) != 0)
        nError = errno;
    if (close(fd) != 0 && nError == 0 && errno != EINTR)
        nError = errno;
    if (nError == 0 && rename(strTemp.c_str(), strPath.c_str()) != 0)
        nError = errno;
    if (nError != 0)
    {
        unlink(strTemp.c_str());
        strError = "cannot write " + EscapeText(strPath) + ": " + SystemError(nError);
        return false;
    }
    return true;
}
