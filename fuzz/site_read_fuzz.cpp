// One client's file of sites from anyone, through its reader (CORVANE_SITE_FORMAT names it).
// Beside crashes and sanitizer reports, what every site read must hold: a place, and either a
// reason it is skipped and no login, or an address, a port from 1 to 65535 and, when
// anonymous, no user and no password.
#include "formats/SiteFormats.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

void Fail(const std::string& strWhat)
{
    fprintf(stderr, "read %s: %s\n", CORVANE_SITE_FORMAT, strWhat.c_str());
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const CSiteFormat* s_pFormat = FindSiteFormat(CORVANE_SITE_FORMAT);
    const std::string strText(reinterpret_cast<const char*>(pData), nSize);
    CSiteFile file;
    CSiteFileError error;
    if (!s_pFormat->pfnRead(strText, file, error))
    {
        if (error.m_strReason.empty())
            Fail("a file refused without a reason");
        return 0;
    }
    for (const CSite& site : file.m_arrSites)
    {
        if (site.m_strWhere.empty())
            Fail("a site without its place");
        if (!site.m_strSkip.empty())
        {
            if (!site.m_strUser.empty() || !site.m_strPassword.empty() || site.m_bAnonymous)
                Fail("a skipped site keeps a login");
            continue;
        }
        if (site.m_strHost.empty())
            Fail("a site without an address is not skipped");
        if (site.m_nPort < 1 || site.m_nPort > 65535)
            Fail("a port out of range");
        if (site.m_bAnonymous && (!site.m_strUser.empty() || !site.m_strPassword.empty()))
            Fail("an anonymous site with a user or password");
    }
    return 0;
}
