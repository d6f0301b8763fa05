// The servers' keys the user has pinned with connect --trust: one line per address (as the
// station stores it) and port, in a file of the host's directory that only the user may read.
#pragma once

#include <optional>
#include <string>

// The file's name in the host's directory.
constexpr const char kTrustedKeysFile[] = "corvane-trusted-keys";

// "SHA256:" and the base64 of 32 bytes: the form fingerprints are printed and pinned in.
bool IsKeyFingerprint(const std::string& strText);

// The fingerprint of a DER-encoded public key (SubjectPublicKeyInfo).
std::string KeyFingerprint(const unsigned char* pKey, size_t nKey);

// libcurl's form of a pin ("sha256//" and the base64) for a fingerprint.
std::string CurlPin(const std::string& strFingerprint);

// The key pinned for the address and port; nothing when there is none. False with the
// reason in strError when the file cannot be read.
bool FindTrustedKey(const std::string& strAddress, int nPort, std::optional<std::string>& key,
                    std::string& strError);

// Pins the key for the address and port, replacing the one pinned before. The file is
// replaced whole, never left half-written. False with the reason in strError.
bool StoreTrustedKey(const std::string& strAddress, int nPort, const std::string& strFingerprint,
                     std::string& strError);

// Where the file is, for messages; empty when no home is known.
std::string TrustedKeysPath();
