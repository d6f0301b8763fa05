// A real FTP server on 127.0.0.1 for tests: Debian's pyftpdlib, started by the object on a port
// the system picks and stopped with it (also when the test process dies, as its input ends).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class CFtpServer
{
public:
    // One account with a password and the anonymous login, each in a directory of its own
    // under strRoot that holds the given (empty) files. With bOfferTls the server offers
    // explicit TLS with a self-signed certificate. Throws when the server cannot start.
    CFtpServer(const std::string& strRoot, const std::string& strUser,
               const std::string& strPassword, const std::vector<std::string>& arrUserFiles,
               const std::vector<std::string>& arrAnonymousFiles, bool bOfferTls = false);
    ~CFtpServer();
    CFtpServer(const CFtpServer&) = delete;
    CFtpServer& operator=(const CFtpServer&) = delete;

    int Port() const { return m_nPort; }

private:
    void Stop();

    pid_t m_pid = -1;
    int m_fdInput = -1;
    int m_nPort = 0;
};
