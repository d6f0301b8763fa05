// CObject and the runtime classes.
#include "afximpl.h"

#include <cstring>
#include <new>

// Describes classes at run time: each CRuntimeClass points to its base's, and IsKindOf and
// IsSerializable answer from that chain and the schema number. An AFX_CLASSINIT object enters a
// class in the module state's lists and takes it out again when destroyed; Load and FromName
// search those lists by name. Store and Load must agree on the layout: schema, name length, then
// the name without a terminator.
CRuntimeClass CObject::classCObject = {
    "CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

CObject::~CObject() = default;

void CObject::Serialize(CArchive& ar) {}

BOOL CObject::IsSerializable() const
{
    // Schema 0xFFFF marks a class that cannot be serialized.
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

CObject* CRuntimeClass::CreateObject()
{
    if (m_pfnCreateObject == nullptr)
        return nullptr;
    try
    {
        return m_pfnCreateObject();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    catch (CException* e)
    {
        // The exception came as a pointer, so it must be deleted here; the caller sees only null.
        e->Delete();
        return nullptr;
    }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // The walk starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* pClass = this; pClass != nullptr; pClass = pClass->m_pBaseClass)
        if (pClass == pBaseClass)
            return TRUE;
    return FALSE;
}

CRuntimeClass* PASCAL CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum)
{
    WORD wSchema = 0;
    WORD nLength = 0;
    ar >> wSchema >> nLength;
    // No class name is this long; a longer one is damage, not something to allocate for.
    char szName[64];
    if (nLength >= sizeof szName)
        return nullptr;
    if (ar.Read(szName, nLength) != nLength)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    if (pwSchemaNum != nullptr)
        *pwSchemaNum = wSchema;
    // The lookup takes the length, so szName needs no terminator.
    return detail::FindClassByName(szName, nLength);
}

void CRuntimeClass::Store(CArchive& ar) const
{
    const size_t nLength = std::strlen(m_lpszClassName);
    ar << static_cast<WORD>(m_wSchema) << static_cast<WORD>(nLength);
    ar.Write(m_lpszClassName, static_cast<UINT>(nLength));
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (lpszClassName == nullptr)
        return nullptr;
    return detail::FindClassByName(lpszClassName, std::strlen(lpszClassName));
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) : m_pClass(pNewClass)
{
    AfxClassInit(pNewClass);
}

AFX_CLASSINIT::~AFX_CLASSINIT()
{
    detail::ForgetClass(m_pClass);
}
