// Reading another program's file whole, and only when it is a regular file.
#pragma once

#include <string>

// The file's bytes, or false with the reason in strError. Never blocks on a FIFO or a device.
bool ReadSourceFile(const std::string& strPath, std::string& strText, std::string& strError);
