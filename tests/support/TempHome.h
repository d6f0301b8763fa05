// A private home for one test: the host's directory, the user's data directory (where the
// protection key lives) and the configuration directory all point into a fresh temporary
// directory, removed again with the object.
#pragma once

#include <map>
#include <optional>
#include <string>

class CTempHome
{
public:
    CTempHome();
    ~CTempHome();
    CTempHome(const CTempHome&) = delete;
    CTempHome& operator=(const CTempHome&) = delete;

    const std::string& Root() const { return m_strRoot; }
    // The host's directory ($ZARVO_HOME).
    std::string ZarvoDir() const { return m_strRoot + "/zarvo"; }
    std::string StationFile() const { return ZarvoDir() + "/ftpstation.dat"; }
    std::string DataDir() const { return m_strRoot + "/data"; }

private:
    void SetEnv(const char* name, const std::string& value);

    std::string m_strRoot;
    std::map<std::string, std::optional<std::string>> m_mapSaved;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes bytes to path, replacing it and making its directory; false on failure.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// The build tree the program was built in, wherever it is started from.
std::string BuildDir();
