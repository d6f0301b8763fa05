// Sets the system code page setting (WIN32_ACP) for one scope; null unsets it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class CCodePageSetting
{
public:
    explicit CCodePageSetting(const char* pszValue)
    {
        if (const char* pszOld = getenv("WIN32_ACP"))
            m_strOld = pszOld;
        if (pszValue != nullptr)
            setenv("WIN32_ACP", pszValue, 1);
        else
            unsetenv("WIN32_ACP");
    }
    ~CCodePageSetting()
    {
        if (m_strOld)
            setenv("WIN32_ACP", m_strOld->c_str(), 1);
        else
            unsetenv("WIN32_ACP");
    }
    CCodePageSetting(const CCodePageSetting&) = delete;
    CCodePageSetting& operator=(const CCodePageSetting&) = delete;

private:
    std::optional<std::string> m_strOld;
};
