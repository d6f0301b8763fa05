// Reading another program's file whole, and only when it is a regular file.
#pragma once

#include <cstddef>
#include <string>

// Far beyond any client's file of sites; a bigger one is a mistake, not a list to read.
constexpr size_t kMaxSourceBytes = 64 * 1024 * 1024;

// The file's bytes, or false with the reason in strError. Never blocks on a FIFO or a device.
// A file of more than nMaxBytes is refused whatever size it claims (files of /proc claim none):
// at most nMaxBytes + 1 bytes are read.
bool ReadSourceFile(const std::string& strPath, std::string& strText, std::string& strError,
                    size_t nMaxBytes = kMaxSourceBytes);
