// The user's secret protection key: one file in the user's data directory, made on first use.
#pragma once

#include <sodium.h>

#include <memory>
#include <string>

namespace detail
{

struct CProtectionKey
{
    CProtectionKey() = default;
    CProtectionKey(const CProtectionKey&) = delete;
    CProtectionKey& operator=(const CProtectionKey&) = delete;
    ~CProtectionKey() { sodium_memzero(m_arrBytes, sizeof m_arrBytes); }

    unsigned char m_arrBytes[crypto_aead_xchacha20poly1305_ietf_KEYBYTES] = {};
};

// False (with the last error set) when libsodium cannot start.
bool InitSodium();

// The key file's path for the user the environment names now ($XDG_DATA_HOME, else
// $HOME/.local/share, then win32/dpapi.key); empty when neither names a directory.
std::string UserKeyPath();

// The key of the user the environment names now (the file UserKeyPath names), created when
// there is none and bCreate is set; without bCreate a missing key file fails with
// ERROR_FILE_NOT_FOUND and nothing is made. Kept in memory while the file stays the same
// (same inode, size, mode, owner and times); keys are only ever put in place whole, never
// rewritten. Null, with the last error set, when the key file is unsafe (a link, not a
// regular file, not the user's, open to group or others: ERROR_ACCESS_DENIED), damaged (wrong
// size: ERROR_INVALID_DATA) or cannot be made; its directory must be the user's and writable
// by nobody else, which is checked whenever the key is read. A refused key file is never
// replaced.
std::shared_ptr<const CProtectionKey> GetUserKey(bool bCreate);

} // namespace detail
