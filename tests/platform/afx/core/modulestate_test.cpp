// The module state: resource handles, the classes of extension modules and their start-up.
#include "MemoryFile.h"

#include "support/TempHome.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Entered by the tests themselves, the way a module's static objects would enter them.
class CPendingRecord : public CObject
{
    DECLARE_DYNCREATE(CPendingRecord)
public:
    void Serialize(CArchive& ar) override
    {
        if (!ar.IsStoring())
            ar >> m_w;
    }
    WORD m_w = 0;
};
CObject* PASCAL CPendingRecord::CreateObject()
{
    return new CPendingRecord;
}
IMPLEMENT_RUNTIMECLASS(CPendingRecord, CObject, 1, CPendingRecord::CreateObject)

class CForeignRecord : public CObject
{
    DECLARE_DYNCREATE(CForeignRecord)
};
CObject* PASCAL CForeignRecord::CreateObject()
{
    return new CForeignRecord;
}
IMPLEMENT_RUNTIMECLASS(CForeignRecord, CObject, 1, CForeignRecord::CreateObject)

namespace
{

// Reads one object; the cause of the archive exception, or -1 when the object was read.
int ReadCause(const std::string& bytes, std::unique_ptr<CObject>* pRead = nullptr)
{
    CMemoryFile file(bytes);
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    try
    {
        std::unique_ptr<CObject> p(ar.ReadObject(nullptr));
        if (pRead != nullptr)
            *pRead = std::move(p);
        return -1;
    }
    catch (CArchiveException* e)
    {
        const int nCause = e->m_cause;
        e->Delete();
        return nCause;
    }
}

std::string NewObject(const char* pszClass, WORD wSchema, const std::string& data)
{
    const std::string name(pszClass);
    std::string bytes = Hex("FF FF");
    bytes += static_cast<char>(wSchema & 0xFF);
    bytes += static_cast<char>(wSchema >> 8);
    bytes += static_cast<char>(name.size());
    bytes += '\0';
    return bytes + name + data;
}

AFX_EXTENSION_MODULE s_simulatedModule = {};

TEST(ModuleStateTest, ResourceHandlesDefaultToTheMainProgram)
{
    const HMODULE hMain = GetModuleHandleA(nullptr);
    ASSERT_NE(nullptr, hMain);
    EXPECT_EQ(hMain, AfxGetInstanceHandle());
    EXPECT_EQ(hMain, AfxGetResourceHandle());
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());

    HINSTANCE hOther = reinterpret_cast<HINSTANCE>(0x4000);
    AfxSetResourceHandle(hOther);
    EXPECT_EQ(hOther, AfxGetResourceHandle());
    AfxSetResourceHandle(hMain);
}

TEST(ModuleStateTest, PendingClassesAreFoundOnlyWhileTheModuleIsLinked)
{
    const std::string bytes = NewObject("CPendingRecord", 1, Hex("34 12"));
    EXPECT_EQ(CArchiveException::badClass, ReadCause(bytes));

    // What the start-up hook and the module's static objects do.
    detail::AfxBeginExtensionModuleClasses(&s_simulatedModule);
    AfxClassInit(RUNTIME_CLASS(CPendingRecord));
    EXPECT_EQ(CArchiveException::badClass, ReadCause(bytes)) << "not the application's class";

    // What its DllMain does.
    ASSERT_TRUE(AfxInitExtensionModule(s_simulatedModule, GetModuleHandleA(nullptr)));
    EXPECT_TRUE(s_simulatedModule.bInitialized);
    EXPECT_EQ(GetModuleHandleA(nullptr), s_simulatedModule.hResource);
    EXPECT_EQ(RUNTIME_CLASS(CPendingRecord), s_simulatedModule.pFirstSharedClass);
    EXPECT_EQ(CArchiveException::badClass, ReadCause(bytes)) << "not linked yet";
    ASSERT_TRUE(AfxInitExtensionModule(s_simulatedModule, GetModuleHandleA(nullptr)));
    EXPECT_EQ(RUNTIME_CLASS(CPendingRecord), s_simulatedModule.pFirstSharedClass);
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CPendingRecord)->m_pNextClass);

    new CDynLinkLibrary(s_simulatedModule);
    std::unique_ptr<CObject> pRead;
    EXPECT_EQ(-1, ReadCause(bytes, &pRead));
    ASSERT_NE(nullptr, pRead);
    EXPECT_EQ(0x1234, static_cast<CPendingRecord*>(pRead.get())->m_w);
    EXPECT_EQ(RUNTIME_CLASS(CPendingRecord), CRuntimeClass::FromName("CPendingRecord"));
    pRead.reset();

    // What its process detach does: the library goes, and the classes with it.
    AfxTermExtensionModule(s_simulatedModule);
    EXPECT_EQ(nullptr, AfxGetModuleState()->m_pFirstLibrary);
    EXPECT_FALSE(s_simulatedModule.bInitialized);
    EXPECT_EQ(CArchiveException::badClass, ReadCause(bytes));
    EXPECT_EQ(nullptr, CRuntimeClass::FromName("CPendingRecord"));
    AfxTermExtensionModule(s_simulatedModule);
}

TEST(ModuleStateTest, ClassesFromOutsideTheStartingModuleStayTheApplications)
{
    // A module that is not this program is starting: a class of this program entered
    // meanwhile is the application's at once.
    const void* pInFramework = reinterpret_cast<const void*>(&AfxClassInit);
    detail::AfxBeginExtensionModuleClasses(pInFramework);
    AfxClassInit(RUNTIME_CLASS(CForeignRecord));
    detail::AfxEndExtensionModuleClasses(pInFramework);
    EXPECT_EQ(RUNTIME_CLASS(CForeignRecord), CRuntimeClass::FromName("CForeignRecord"));
}

TEST(ModuleStateTest, ALoadedExtensionModuleLendsItsClassesAndResources)
{
    const std::string bytes = NewObject("CSampleExtRecord", 2, Hex("01 02 03 04"));
    const HINSTANCE hMain = AfxGetResourceHandle();
    EXPECT_EQ(CArchiveException::badClass, ReadCause(bytes));

    const std::string path = BuildDir() + "/tests/lib/libsampleextension.so";
    HMODULE hModule = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, hModule) << "error " << GetLastError();
    auto pfnTerm = reinterpret_cast<void (*)()>(GetProcAddress(hModule, "SampleExtensionTerm"));
    ASSERT_NE(nullptr, pfnTerm);

    std::unique_ptr<CObject> pRead;
    EXPECT_EQ(-1, ReadCause(bytes, &pRead));
    ASSERT_NE(nullptr, pRead);
    EXPECT_STREQ("CSampleExtRecord", pRead->GetRuntimeClass()->m_lpszClassName);
    pRead.reset();
    EXPECT_EQ(CArchiveException::badSchema, ReadCause(NewObject("CSampleExtRecord", 1, "")));
    EXPECT_EQ(hModule, AfxFindResourceHandle(MAKEINTRESOURCE(77), RT_RCDATA));
    EXPECT_EQ(hMain, AfxFindResourceHandle(MAKEINTRESOURCE(78), RT_RCDATA));

    // Ended early: had the class gone to the application, it would still be found.
    pfnTerm();
    EXPECT_EQ(CArchiveException::badClass, ReadCause(bytes));
    EXPECT_EQ(hMain, AfxFindResourceHandle(MAKEINTRESOURCE(77), RT_RCDATA));

    // The process detach ends it a second time, harmlessly.
    EXPECT_TRUE(FreeLibrary(hModule));
    EXPECT_EQ(CArchiveException::badClass, ReadCause(bytes));
    EXPECT_EQ(nullptr, AfxGetModuleState()->m_pFirstLibrary);
}

} // namespace
