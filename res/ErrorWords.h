// The words for the error codes the station file and the exports leave, one row per code, for
// the manager and the host alike. The manager shows its words from the string file under the
// row's key (the words here when the file has none); the host prints its own words, which name
// what a user at the command line can do about it. A code without a key or without host words
// is told the way of any other code: "system error {code}".
#pragma once

#include <windows.h>

struct CErrorWords
{
    DWORD dwError;
    // The manager's key in the string file's [Corvane] section and its words without one.
    LPCSTR pszKey;
    LPCSTR pszDialog;
    // The host's words. Null for ERROR_DECRYPTION_FAILED: the host names the key file it looked
    // for, known only when it runs.
    LPCSTR pszHost;
};

inline constexpr CErrorWords kErrorWords[] = {
    {ERROR_SUCCESS, nullptr, nullptr, "no error"},
    {ERROR_SHARING_VIOLATION, "IDS_REASON_BUSY", "another program kept it locked for too long",
     "another program kept it locked for too long; try again"},
    {ERROR_LOCK_VIOLATION, "IDS_REASON_BUSY", "another program kept it locked for too long",
     "another program kept it locked for too long; try again"},
    {ERROR_ACCESS_DENIED, "IDS_REASON_ACCESS", "permission denied", "permission denied"},
    {ERROR_WRITE_PROTECT, "IDS_REASON_READONLY", "the disk is read-only",
     "the file system is read-only"},
    {ERROR_DISK_FULL, "IDS_REASON_DISKFULL", "the disk is full", "the disk is full"},
    {ERROR_HANDLE_DISK_FULL, "IDS_REASON_DISKFULL", "the disk is full", "the disk is full"},
    {ERROR_READ_FAULT, "IDS_REASON_READ", "a read error", "a read error"},
    {ERROR_WRITE_FAULT, "IDS_REASON_WRITE", "a write error", "a write error"},
    {ERROR_NOT_ENOUGH_MEMORY, "IDS_REASON_MEMORY", "not enough memory", "out of memory"},
    {ERROR_OUTOFMEMORY, "IDS_REASON_MEMORY", "not enough memory", "out of memory"},
    {ERROR_BAD_FILE_TYPE, "IDS_REASON_NOTFILE", "it is not a regular file",
     "it is not a regular file"},
    {ERROR_BAD_PATHNAME, "IDS_REASON_PATH", "its directory cannot be found",
     "the host directory is not known (set ZARVO_HOME or HOME)"},
    {ERROR_PATH_NOT_FOUND, "IDS_REASON_PATH", "its directory cannot be found",
     "a directory on its path is missing or is not a directory"},
    {ERROR_FILENAME_EXCED_RANGE, "IDS_REASON_TOOLONG", "its path is too long",
     "its path is too long"},
    {ERROR_TOO_MANY_OPEN_FILES, nullptr, nullptr, "too many open files"},
    {ERROR_FILE_EXISTS, nullptr, nullptr, "a file in the way already exists"},
    {ERROR_ALREADY_EXISTS, nullptr, nullptr, "a file in the way already exists"},
    {ERROR_ENCRYPTION_FAILED, "IDS_REASON_KEY",
     "the key that protects the passwords cannot be used",
     "the password key (win32/dpapi.key in the data directory) cannot be used: it must be the "
     "user's own and readable by nobody else"},
    {ERROR_INVALID_DATA, "IDS_REASON_KEY", "the key that protects the passwords cannot be used",
     "the password key (win32/dpapi.key in the data directory) is damaged"},
    {ERROR_NOT_FOUND, nullptr, nullptr, "no such station"},
    {ERROR_DECRYPTION_FAILED, nullptr, nullptr, nullptr},
    {ERROR_CANT_RESOLVE_FILENAME, "IDS_REASON_LINKLOOP",
     "a symbolic link on its path loops, or links to links too many times over",
     "a symbolic link on its path loops, or links to links too many times over"},
    {ERROR_FILE_NOT_FOUND, nullptr, nullptr, "it does not exist"},
    {ERROR_INVALID_NAME, nullptr, nullptr, "its name is not a valid file name"},
    {ERROR_NOT_SAME_DEVICE, nullptr, nullptr, "it would have to move to another file system"},
    {ERROR_BUSY, nullptr, nullptr, "the file or its file system is busy"},
    {ERROR_GEN_FAILURE, nullptr, nullptr,
     "the system could not do it (an input/output error or the like)"},
    {ERROR_NOT_SUPPORTED, nullptr, nullptr, "the file system does not support it"},
};

// Every other code, on both sides; {code} stands for the number.
inline constexpr LPCSTR kOtherErrorKey = "IDS_REASON_OTHER";
inline constexpr LPCSTR kOtherErrorWords = "system error {code}";

// The row of a code, or null.
constexpr const CErrorWords* FindErrorWords(DWORD dwError)
{
    for (const CErrorWords& words : kErrorWords)
        if (words.dwError == dwError)
            return &words;
    return nullptr;
}
