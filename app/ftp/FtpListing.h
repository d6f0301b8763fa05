// The part of connect that speaks FTP, in a library of its own that the host loads only when
// it connects: libcurl and the TLS libraries it brings would cost every other command most of
// its start-up. The library calls back into the host for its output and its pinned keys.
#pragma once

#include "Connect.h"

// The library's file, found the way the host's own libraries are.
constexpr const char kFtpLibrary[] = "libcorvane-ftp.so";
constexpr const char kFtpListingEntry[] = "CorvaneListStartingDirectory";

// Logs in to the station's server and lists the starting directory, as ConnectToStation
// promises: 0 once the listing is out, 1 with the reason on standard error.
extern "C" int CorvaneListStartingDirectory(const CStationDetails& details,
                                            const CConnectOptions& options);
typedef int (*PFN_LISTSTARTINGDIRECTORY)(const CStationDetails& details,
                                         const CConnectOptions& options);
