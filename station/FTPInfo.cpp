#include "FTPInfo.h"

#include "PasswordSeal.h"

#include <utility>

IMPLEMENT_SERIAL(CFTPInfo, CObject, 0)

CFTPInfo::CFTPInfo() : m_nPort(0), m_bAnonymous(FALSE), m_bPasswordOpened(FALSE), m_bClaimed(FALSE)
{
}

CFTPInfo::~CFTPInfo()
{
    PasswordSeal::Wipe(m_strPassword);
    PasswordSeal::Wipe(m_strOpenedPassword);
}

BOOL CFTPInfo::OpenPassword()
{
    if (m_strSealedPassword.IsEmpty() || m_bPasswordOpened)
        return TRUE;
    CString strClear;
    if (!PasswordSeal::Open(m_strSealedPassword, strClear))
        return FALSE;
    m_strPassword = strClear;
    m_strOpenedPassword = std::move(strClear);
    m_bPasswordOpened = TRUE;
    return TRUE;
}

void CFTPInfo::TakeOverPassword(const CFTPInfo& other)
{
    m_strPassword = other.m_strPassword;
    m_strSealedPassword = other.m_strSealedPassword;
    m_strOpenedPassword = other.m_strOpenedPassword;
    m_bPasswordOpened = other.m_bPasswordOpened;
}

void CFTPInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The sealed form as read stands while the password is what opening it gave, or was
        // never opened (or could not be) and nobody set another.
        const bool bUnchanged =
            m_bPasswordOpened ? m_strPassword == m_strOpenedPassword : m_strPassword.IsEmpty();
        if (!m_strSealedPassword.IsEmpty() && bUnchanged)
        {
            ar << m_strName << m_strIP << m_nPort << m_strUserName << m_strSealedPassword
               << m_strMemo << m_bAnonymous;
            return;
        }
        CString strStoredPassword;
        if (!PasswordSeal::Seal(m_strPassword, strStoredPassword))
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
        PasswordSeal::Wipe(m_strPassword);
        PasswordSeal::Wipe(m_strOpenedPassword);
        m_bPasswordOpened = FALSE;
        m_strSealedPassword.Empty();
        if (PasswordSeal::IsSealed(strStoredPassword))
            m_strSealedPassword = std::move(strStoredPassword);
        else
            // A clear password from an older file: sealed at the next save.
            m_strPassword = std::move(strStoredPassword);
    }
}
