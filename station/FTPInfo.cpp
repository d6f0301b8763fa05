#include "FTPInfo.h"

#include "PasswordSeal.h"

#include <utility>

IMPLEMENT_SERIAL(CFTPInfo, CObject, 0)
IMPLEMENT_FIXED_ALLOC(CFTPInfo, 64)
IMPLEMENT_FIXED_ALLOC(CFTPInfo::CKeptPassword, 64)

CFTPInfo::CFTPInfo() : m_nPort(0), m_bAnonymous(FALSE), m_bClaimed(FALSE) {}

CFTPInfo::~CFTPInfo()
{
    PasswordSeal::Wipe(m_strPassword);
    DropStoredPassword();
}

BOOL CFTPInfo::OpenPassword()
{
    if (m_pKept == nullptr || m_pKept->pOpened != nullptr)
        return TRUE;
    auto pClear = std::make_unique<CString>();
    if (!PasswordSeal::Open(m_pKept->sealed, *pClear))
        return FALSE;
    m_strPassword = *pClear;
    m_pKept->pOpened = std::move(pClear);
    return TRUE;
}

void CFTPInfo::TakeOverPassword(const CFTPInfo& other)
{
    m_strPassword = other.m_strPassword;
    if (other.m_pKept == nullptr)
    {
        DropStoredPassword();
        return;
    }
    if (m_pKept == nullptr)
        m_pKept = std::make_unique<CKeptPassword>();
    m_pKept->sealed = other.m_pKept->sealed;
    WipeOpened();
    if (other.m_pKept->pOpened != nullptr)
        m_pKept->pOpened = std::make_unique<CString>(*other.m_pKept->pOpened);
}

void CFTPInfo::DropStoredPassword()
{
    if (m_pKept == nullptr)
        return;
    WipeOpened();
    m_pKept.reset();
}

void CFTPInfo::WipeOpened()
{
    if (m_pKept == nullptr || m_pKept->pOpened == nullptr)
        return;
    PasswordSeal::Wipe(*m_pKept->pOpened);
    m_pKept->pOpened.reset();
}

BOOL CFTPInfo::IsPasswordUnchanged() const
{
    if (m_pKept == nullptr || m_pKept->pOpened == nullptr)
        return m_strPassword.IsEmpty();
    return m_strPassword == *m_pKept->pOpened;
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
    const auto sealedEqual = [&]
    {
        if (m_pKept == nullptr || other.m_pKept == nullptr)
            return m_pKept == other.m_pKept;
        return m_pKept->sealed == other.m_pKept->sealed;
    };
    // The same sealed bytes, unchanged on both sides, hold the same password: no need to open.
    if (m_pKept != nullptr && sealedEqual() && IsPasswordUnchanged() && other.IsPasswordUnchanged())
        return TRUE;
    const BOOL bOpened = OpenPassword();
    const BOOL bOtherOpened = other.OpenPassword();
    if (!bOpened || !bOtherOpened)
        return bOpened == bOtherOpened && sealedEqual() && m_strPassword == other.m_strPassword;
    return m_strPassword == other.m_strPassword;
}

void CFTPInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The sealed form as read stands while the password is what opening it gave, or was
        // never opened (or could not be) and nobody set another.
        if (m_pKept != nullptr && IsPasswordUnchanged())
        {
            ar << m_strName << m_strIP << m_nPort << m_strUserName;
            m_pKept->sealed.Write(ar);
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
        DropStoredPassword();
        // Read where a sealed password stays, the usual case.
        ar >> m_strName >> m_strIP >> m_nPort >> m_strUserName;
        CStoredPassword storedPassword;
        storedPassword.Read(ar);
        ar >> m_strMemo >> m_bAnonymous;
        if (storedPassword.IsSealed())
        {
            m_pKept = std::make_unique<CKeptPassword>();
            m_pKept->sealed = storedPassword;
        }
        else if (!storedPassword.IsEmpty())
        {
            // A clear password from an older file: sealed at the next save.
            m_strPassword.SetString(storedPassword.GetData(), storedPassword.GetLength());
            storedPassword.Wipe();
        }
    }
}
