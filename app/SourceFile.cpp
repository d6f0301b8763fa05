#include "SourceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string TooLarge(size_t nMaxBytes)
{
    if (nMaxBytes % (1024 * 1024) == 0)
        return "larger than " + std::to_string(nMaxBytes / (1024 * 1024)) + " MiB";
    return "larger than " + std::to_string(nMaxBytes) + " bytes";
}

// The bytes into strText, read into its own storage: room for the size the file claims and one
// byte more, which tells a file that grew or claimed too little; more room only as it fills,
// never beyond nMaxBytes + 1. The text holds passwords: storage left behind is wiped.
bool ReadAll(int fd, size_t nClaimed, size_t nMaxBytes, std::string& strText, std::string& strError)
{
    const size_t nLimit = nMaxBytes + 1;
    strText.resize(std::min(std::max<size_t>(nClaimed + 1, 4096), nLimit));
    size_t nHave = 0;
    for (;;)
    {
        if (nHave == strText.size())
        {
            if (nHave >= nLimit)
            {
                strError = TooLarge(nMaxBytes);
                return false;
            }
            std::string strBigger(std::min(nHave * 2, nLimit), '\0');
            memcpy(strBigger.data(), strText.data(), nHave);
            explicit_bzero(strText.data(), strText.size());
            strText.swap(strBigger);
        }
        const ssize_t n = read(fd, strText.data() + nHave, strText.size() - nHave);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            strError = strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        nHave += static_cast<size_t>(n);
    }
    strText.resize(nHave);
    return true;
}

} // namespace

bool ReadSourceFile(const std::string& strPath, std::string& strText, std::string& strError,
                    size_t nMaxBytes)
{
    strText.clear();
    const int fd = open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        strError = strerror(errno);
        return false;
    }
    struct stat st;
    bool bOk = fstat(fd, &st) == 0;
    if (!bOk)
        strError = strerror(errno);
    else if (!S_ISREG(st.st_mode))
    {
        strError = "not a regular file";
        bOk = false;
    }
    else if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > nMaxBytes)
    {
        strError = TooLarge(nMaxBytes);
        bOk = false;
    }
    else
    {
        try
        {
            bOk = ReadAll(fd, static_cast<size_t>(st.st_size), nMaxBytes, strText, strError);
        }
        catch (const std::bad_alloc&)
        {
            strError = "not enough memory to read it";
            bOk = false;
        }
    }
    if (!bOk)
    {
        explicit_bzero(strText.data(), strText.size());
        strText.clear();
    }
    close(fd);
    return bOk;
}
