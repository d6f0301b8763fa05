#include "FTPInfo.h"

#include "PasswordSeal.h"

#include <utility>

IMPLEMENT_SERIAL(CFTPInfo, CObject, 0)
IMPLEMENT_FIXED_ALLOC(CFTPInfo, 64)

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
    if (m_sealedPassword.IsEmpty() || m_bPasswordOpened)
        return TRUE;
    CString strClear;
    if (!PasswordSeal::Open(m_sealedPassword, strClear))
        return FALSE;
    m_strPassword = strClear;
    m_strOpenedPassword = std::move(strClear);
    m_bPasswordOpened = TRUE;
    return TRUE;
}

void CFTPInfo::TakeOverPassword(const CFTPInfo& other)
{
    m_strPassword = other.m_strPassword;
    m_sealedPassword = other.m_sealedPassword;
    m_strOpenedPassword = other.m_strOpenedPassword;
    m_bPasswordOpened = other.m_bPasswordOpened;
}

void CFTPInfo::DropStoredPassword()
{
    m_sealedPassword.Wipe();
    PasswordSeal::Wipe(m_strOpenedPassword);
    m_bPasswordOpened = FALSE;
}

CFTPInfo* CFTPInfo::Clone() const
{
    CFTPInfo* pCopy = new CFTPInfo;
    pCopy->m_strName = m_strName;
    pCopy->m_strIP = m_strIP;
    pCopy->m_nPort = m_nPort;
    pCopy->m_strUserName = m_strUserName;
    pCopy->m_strMemo = m_strMemo;
    pCopy->m_bAnonymous = m_bAnonymous;
    pCopy->TakeOverPassword(*this);
    return pCopy;
}

BOOL CFTPInfo::HasSameValues(CFTPInfo& other)
{
    if (m_strName != other.m_strName || m_strIP != other.m_strIP || m_nPort != other.m_nPort ||
        m_strUserName != other.m_strUserName || m_strMemo != other.m_strMemo ||
        (m_bAnonymous != FALSE) != (other.m_bAnonymous != FALSE))
        return FALSE;
    return HasSamePassword(other);
}

BOOL CFTPInfo::HasSamePassword(CFTPInfo& other)
{
    // The same sealed bytes, unchanged on both sides, hold the same password: no need to open.
    const auto unchanged = [](const CFTPInfo& info)
    {
        return info.m_bPasswordOpened ? info.m_strPassword == info.m_strOpenedPassword
                                      : info.m_strPassword.IsEmpty();
    };
    if (!m_sealedPassword.IsEmpty() && m_sealedPassword == other.m_sealedPassword &&
        unchanged(*this) && unchanged(other))
        return TRUE;
    const BOOL bOpened = OpenPassword();
    const BOOL bOtherOpened = other.OpenPassword();
    if (!bOpened || !bOtherOpened)
        return bOpened == bOtherOpened && m_sealedPassword == other.m_sealedPassword &&
               m_strPassword == other.m_strPassword;
    return m_strPassword == other.m_strPassword;
}

void CFTPInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The sealed form as read stands while the password is what opening it gave, or was
        // never opened (or could not be) and nobody set another.
        const bool bUnchanged =
            m_bPasswordOpened ? m_strPassword == m_strOpenedPassword : m_strPassword.IsEmpty();
        if (!m_sealedPassword.IsEmpty() && bUnchanged)
        {
            ar << m_strName << m_strIP << m_nPort << m_strUserName;
            m_sealedPassword.Write(ar);
            ar << m_strMemo << m_bAnonymous;
            return;
        }
        CStoredPassword storedPassword;
        if (!PasswordSeal::Seal(m_strPassword, storedPassword))
            // Never fall back to the clear text: the save fails and the old file stays.
            CFileException::ThrowOsError(ERROR_ENCRYPTION_FAILED);
        ar << m_strName << m_strIP << m_nPort << m_strUserName;
        storedPassword.Write(ar);
        ar << m_strMemo << m_bAnonymous;
    }
    else
    {
        PasswordSeal::Wipe(m_strPassword);
        PasswordSeal::Wipe(m_strOpenedPassword);
        m_bPasswordOpened = FALSE;
        // Read where a sealed password stays, the usual case.
        ar >> m_strName >> m_strIP >> m_nPort >> m_strUserName;
        m_sealedPassword.Read(ar);
        ar >> m_strMemo >> m_bAnonymous;
        if (!m_sealedPassword.IsEmpty() && !m_sealedPassword.IsSealed())
        {
            // A clear password from an older file: sealed at the next save.
            m_strPassword.SetString(m_sealedPassword.GetData(), m_sealedPassword.GetLength());
            m_sealedPassword.Wipe();
        }
    }
}
