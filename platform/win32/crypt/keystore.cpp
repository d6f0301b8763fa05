// The per-user key file. It is made once, atomically: the key is written to a private
// temporary file, synced, then linked to its name, so of two processes racing to make it one
// wins and both use the winner's key. A key file anyone else could read or replace is refused,
// never repaired or replaced: that is the user's to look at.
#include "keystore.h"

#include <dpapi.h>

#include "../kernel/error.h"
#include "../kernel/fdio.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{

constexpr size_t kKeySize = sizeof(detail::CProtectionKey::m_arrBytes);
// Enough for the homes one process switches between (tests do it per case).
constexpr size_t kMaxCachedKeys = 16;

// What identifies one state of the key file: any change to it (a new file, a write, a change
// of mode or owner) makes the key be read and checked again.
struct CFileState
{
    dev_t m_nDevice = 0;
    ino_t m_nInode = 0;
    off_t m_nSize = 0;
    mode_t m_nMode = 0;
    uid_t m_nOwner = 0;
    timespec m_tmModified = {};
    timespec m_tmChanged = {};

    explicit CFileState(const struct stat& st)
        : m_nDevice(st.st_dev), m_nInode(st.st_ino), m_nSize(st.st_size), m_nMode(st.st_mode),
          m_nOwner(st.st_uid), m_tmModified(st.st_mtim), m_tmChanged(st.st_ctim)
    {
    }

    bool operator==(const CFileState& other) const
    {
        return m_nDevice == other.m_nDevice && m_nInode == other.m_nInode &&
               m_nSize == other.m_nSize && m_nMode == other.m_nMode && m_nOwner == other.m_nOwner &&
               m_tmModified.tv_sec == other.m_tmModified.tv_sec &&
               m_tmModified.tv_nsec == other.m_tmModified.tv_nsec &&
               m_tmChanged.tv_sec == other.m_tmChanged.tv_sec &&
               m_tmChanged.tv_nsec == other.m_tmChanged.tv_nsec;
    }
};

struct CCachedKey
{
    CFileState m_state;
    std::shared_ptr<const detail::CProtectionKey> m_pKey;
};

struct CKeyCache
{
    std::mutex m_lock;
    std::map<std::string, CCachedKey> m_mapKeys;
};

CKeyCache& Cache()
{
    static CKeyCache* pCache = new CKeyCache;
    return *pCache;
}

bool Fail(DWORD dwError)
{
    SetLastError(dwError);
    return false;
}

bool FailFromErrno()
{
    detail::SetLastErrorFromErrno(errno);
    return false;
}

// The user's data directory as the XDG rules give it; a relative setting does not count.
std::string DataDirectory()
{
    const char* pszData = getenv("XDG_DATA_HOME");
    if (pszData != nullptr && pszData[0] == '/')
        return pszData;
    const char* pszHome = getenv("HOME");
    std::string strHome = (pszHome != nullptr && pszHome[0] == '/') ? pszHome : "";
    if (strHome.empty())
    {
        std::vector<char> arrBuffer(16384);
        passwd pw;
        passwd* pResult = nullptr;
        if (getpwuid_r(geteuid(), &pw, arrBuffer.data(), arrBuffer.size(), &pResult) == 0 &&
            pResult != nullptr && pResult->pw_dir != nullptr && pResult->pw_dir[0] == '/')
            strHome = pResult->pw_dir;
    }
    if (strHome.empty())
        return std::string();
    return strHome + "/.local/share";
}

// Makes every missing directory of the path, private to the user; existing ones are left as
// they are.
bool MakeDirectories(const std::string& strPath)
{
    for (size_t nSlash = strPath.find('/', 1);; nSlash = strPath.find('/', nSlash + 1))
    {
        const std::string strPart = strPath.substr(0, nSlash);
        if (mkdir(strPart.c_str(), 0700) == 0)
            chmod(strPart.c_str(), 0700); // whatever the umask took away
        else if (errno != EEXIST)
            return FailFromErrno();
        if (nSlash == std::string::npos)
            return true;
    }
}

// The key's own directory: the user's, and writable by nobody else, or the key in it could be
// swapped for one someone else knows.
bool CheckKeyDirectory(const std::string& strDir)
{
    struct stat st;
    if (lstat(strDir.c_str(), &st) != 0)
        return FailFromErrno();
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    return true;
}

bool CheckKeyFile(const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    if (st.st_size != static_cast<off_t>(kKeySize))
        return Fail(ERROR_INVALID_DATA);
    return true;
}

bool ReadAll(int fd, unsigned char* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t nRead = read(fd, p, n);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            return false;
        p += nRead;
        n -= static_cast<size_t>(nRead);
    }
    return true;
}

class CFileDescriptor
{
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Reads and checks an existing key file; the state returned is that of the file read.
bool ReadKey(const std::string& strPath, detail::CProtectionKey& key, struct stat& st)
{
    // No link is followed and no device or pipe is waited on.
    CFileDescriptor file(open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        return errno == ELOOP ? Fail(ERROR_ACCESS_DENIED) : FailFromErrno();
    if (fstat(file.Get(), &st) != 0)
        return FailFromErrno();
    if (!CheckKeyFile(st))
        return false;
    if (!ReadAll(file.Get(), key.m_arrBytes, kKeySize))
        return Fail(ERROR_INVALID_DATA);
    return true;
}

void SyncDirectory(const std::string& strDir)
{
    CFileDescriptor dir(open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        fsync(dir.Get());
}

// Puts the finished temporary file in place under the key's name unless a key is there
// already. 1: ours is in place; 0: another was there first; -1: error (errno set).
int PlaceKeyFile(const std::string& strTemp, const std::string& strPath)
{
    if (link(strTemp.c_str(), strPath.c_str()) == 0)
        return 1;
    if (errno == EEXIST)
        return 0;
    // A file system without hard links can still rename without replacing.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)
    {
        if (renameat2(AT_FDCWD, strTemp.c_str(), AT_FDCWD, strPath.c_str(), RENAME_NOREPLACE) == 0)
            return 1;
        if (errno == EEXIST)
            return 0;
    }
    return -1;
}

// Makes the key file, or takes the one another process made at the same moment.
bool CreateKey(const std::string& strDir, const std::string& strPath, detail::CProtectionKey& key,
               struct stat& st)
{
    if (!MakeDirectories(strDir) || !CheckKeyDirectory(strDir))
        return false;
    std::string strTemp = strPath + ".XXXXXX";
    CFileDescriptor file(mkostemp(strTemp.data(), O_CLOEXEC));
    if (file.Get() < 0)
        return FailFromErrno();
    randombytes_buf(key.m_arrBytes, kKeySize);
    int nPlaced = -1;
    size_t nWritten = 0;
    if (fchmod(file.Get(), 0600) == 0 &&
        detail::WriteAll(file.Get(), key.m_arrBytes, kKeySize, nWritten) && fsync(file.Get()) == 0)
        nPlaced = PlaceKeyFile(strTemp, strPath);
    const int nError = errno;
    unlink(strTemp.c_str());
    if (nPlaced < 0)
    {
        sodium_memzero(key.m_arrBytes, kKeySize);
        detail::SetLastErrorFromErrno(nError);
        return false;
    }
    SyncDirectory(strDir);
    if (nPlaced == 0)
    {
        sodium_memzero(key.m_arrBytes, kKeySize);
        return ReadKey(strPath, key, st);
    }
    // Taken after the temporary name is gone, so it matches what a later look at the file sees.
    if (fstat(file.Get(), &st) != 0)
        return FailFromErrno();
    return true;
}

} // namespace

namespace detail
{

bool InitSodium()
{
    static const bool bReady = sodium_init() >= 0;
    if (!bReady)
        SetLastError(ERROR_GEN_FAILURE);
    return bReady;
}

namespace
{

// The hold of this thread: its depth, and the key found at its first use.
struct CKeyHoldState
{
    int m_nDepth = 0;
    std::shared_ptr<const detail::CProtectionKey> m_pKey;
};

thread_local CKeyHoldState t_hold;

std::shared_ptr<const detail::CProtectionKey> LookUpUserKey(bool bCreate);

} // namespace

std::string UserKeyPath()
{
    const std::string strData = DataDirectory();
    return strData.empty() ? std::string() : strData + "/win32/dpapi.key";
}

std::shared_ptr<const CProtectionKey> GetUserKey(bool bCreate)
{
    if (t_hold.m_nDepth == 0)
        return LookUpUserKey(bCreate);
    // A hold that has found no key to open with still makes one for the first seal.
    if (!t_hold.m_pKey)
        t_hold.m_pKey = LookUpUserKey(bCreate);
    return t_hold.m_pKey;
}

} // namespace detail

extern "C" void CryptHoldUserKey(void)
{
    ++detail::t_hold.m_nDepth;
}

extern "C" void CryptReleaseUserKey(void)
{
    if (detail::t_hold.m_nDepth > 0 && --detail::t_hold.m_nDepth == 0)
        detail::t_hold.m_pKey.reset();
}

extern "C" DWORD CryptGetUserKeyFileName(LPSTR lpszPath, DWORD cchPath)
{
    const std::string strPath = detail::UserKeyPath();
    if (strPath.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (lpszPath == nullptr || cchPath <= strPath.size())
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<DWORD>(strPath.size() + 1);
    }
    memcpy(lpszPath, strPath.data(), strPath.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(strPath.size());
}

namespace detail
{
namespace
{

std::shared_ptr<const CProtectionKey> LookUpUserKey(bool bCreate)
{
    const std::string strPath = UserKeyPath();
    if (strPath.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    const std::string strDir = strPath.substr(0, strPath.rfind('/'));

    CKeyCache& cache = Cache();
    struct stat st;
    const bool bExists = lstat(strPath.c_str(), &st) == 0;
    if (!bExists && errno != ENOENT)
    {
        FailFromErrno();
        return nullptr;
    }
    // Only sealing makes a key: a key made to open with could open nothing sealed before it.
    if (!bExists && !bCreate)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (bExists)
    {
        std::lock_guard<std::mutex> lock(cache.m_lock);
        auto it = cache.m_mapKeys.find(strPath);
        if (it != cache.m_mapKeys.end() && it->second.m_state == CFileState(st))
            return it->second.m_pKey;
    }

    auto pKey = std::make_shared<CProtectionKey>();
    if (bExists ? !(CheckKeyDirectory(strDir) && ReadKey(strPath, *pKey, st))
                : !CreateKey(strDir, strPath, *pKey, st))
        return nullptr;

    std::lock_guard<std::mutex> lock(cache.m_lock);
    if (cache.m_mapKeys.size() >= kMaxCachedKeys && !cache.m_mapKeys.contains(strPath))
        cache.m_mapKeys.erase(cache.m_mapKeys.begin());
    cache.m_mapKeys.insert_or_assign(strPath, CCachedKey{CFileState(st), pKey});
    return pKey;
}

} // namespace
} // namespace detail
