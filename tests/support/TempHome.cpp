#include "support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

CTempHome::CTempHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    m_strRoot = pattern;
    SetEnv("ZARVO_HOME", ZarvoDir());
    SetEnv("XDG_DATA_HOME", DataDir());
    SetEnv("XDG_CONFIG_HOME", m_strRoot + "/config");
    SetEnv("HOME", m_strRoot);
}

CTempHome::~CTempHome()
{
    for (const auto& [name, value] : m_mapSaved)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::permissions(m_strRoot, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_strRoot, ec);
}

void CTempHome::SetEnv(const char* name, const std::string& value)
{
    if (!m_mapSaved.contains(name))
    {
        const char* old = getenv(name);
        m_mapSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name, value.c_str(), 1);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::string BuildDir()
{
    return CORVANE_BINARY_DIR;
}
