// What the benchmarks measure Corvane against: the system's own calls on the same bytes, with no
// code of the project between.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// The whole file, read with the system's calls; empty when it cannot be read.
inline std::string ReadBytes(const std::string& strPath)
{
    std::string bytes;
    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat st;
    if (fstat(fd, &st) == 0)
    {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t nDone = 0;
        while (nDone < bytes.size())
        {
            const ssize_t n = read(fd, bytes.data() + nDone, bytes.size() - nDone);
            if (n <= 0)
                break;
            nDone += static_cast<size_t>(n);
        }
        bytes.resize(nDone);
    }
    close(fd);
    return bytes;
}

// The bytes written to strDir/floor.dat.new, synced, renamed over strDir/floor.dat and the
// directory synced: the least a whole-file save that survives a crash can do.
inline bool WriteAsideAndRename(const std::string& strDir, const std::string& bytes)
{
    const std::string strTemp = strDir + "/floor.dat.new";
    const std::string strTarget = strDir + "/floor.dat";
    unlink(strTemp.c_str());
    const int fd =
        open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t nDone = 0;
    while (nDone < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + nDone, bytes.size() - nDone);
        if (n <= 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    const bool bWritten = nDone == bytes.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !bWritten || rename(strTemp.c_str(), strTarget.c_str()) != 0)
        return false;
    const int fdDir = open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return false;
    const bool bSynced = fsync(fdDir) == 0;
    close(fdDir);
    return bSynced;
}
