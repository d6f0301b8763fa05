#include "FTPInfo.h"

#include "PasswordSeal.h"

IMPLEMENT_SERIAL(CFTPInfo, CObject, 0)

CFTPInfo::CFTPInfo() : m_nPort(0), m_bAnonymous(FALSE) {}

CFTPInfo::~CFTPInfo() = default;

void CFTPInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CString strStoredPassword;
        if (m_strPassword.IsEmpty() && !m_strSealedPassword.IsEmpty())
            strStoredPassword = m_strSealedPassword;
        else if (!PasswordSeal::Seal(m_strPassword, strStoredPassword))
            // Never fall back to the clear text: the save fails and the old file stays.
            CFileException::ThrowOsError(ERROR_ENCRYPTION_FAILED);
        ar << m_strName << m_strIP << m_nPort << m_strUserName << strStoredPassword << m_strMemo
           << m_bAnonymous;
    }
    else
    {
        CString strStoredPassword;
        ar >> m_strName >> m_strIP >> m_nPort >> m_strUserName >> strStoredPassword >> m_strMemo >>
            m_bAnonymous;
        m_strSealedPassword.Empty();
        if (!PasswordSeal::IsSealed(strStoredPassword))
            m_strPassword = strStoredPassword;
        else if (!PasswordSeal::Open(strStoredPassword, m_strPassword))
        {
            m_strPassword.Empty();
            m_strSealedPassword = strStoredPassword;
        }
    }
}
