#include "SourceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Far beyond any client's file of sites; a bigger one is a mistake, not a list to read.
constexpr off_t kMaxSourceBytes = 64 * 1024 * 1024;

} // namespace

bool ReadSourceFile(const std::string& strPath, std::string& strText, std::string& strError)
{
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
    else if (st.st_size > kMaxSourceBytes)
    {
        strError = "larger than " + std::to_string(kMaxSourceBytes / (1024 * 1024)) + " MiB";
        bOk = false;
    }
    strText.clear();
    char buffer[65536];
    while (bOk)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            strError = strerror(errno);
            bOk = false;
        }
        else if (n == 0)
            break;
        else
            strText.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return bOk;
}
