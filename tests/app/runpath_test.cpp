// Where the built host and its libraries look for the libraries they need: the RUNPATH the
// loader reads from their dynamic sections. An empty entry, or a relative one, means the
// current directory: every start would look for libraries wherever the user happens to be.
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct CSearchPaths
{
    std::optional<std::string> runpath; // DT_RUNPATH
    std::optional<std::string> rpath;   // DT_RPATH
};

template <typename T> bool ReadAt(const std::string& bytes, uint64_t nOffset, T* p)
{
    if (nOffset > bytes.size() || bytes.size() - nOffset < sizeof(T))
        return false;
    std::memcpy(p, bytes.data() + nOffset, sizeof(T));
    return true;
}

// The search paths of a 64-bit ELF file as the loader sees them: through the program headers,
// the dynamic segment and its string table. Fails the test on a file it cannot read so.
std::optional<CSearchPaths> ReadSearchPaths(const std::string& strPath)
{
    const std::string bytes = ReadFileBytes(strPath);
    Elf64_Ehdr eh;
    if (!ReadAt(bytes, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64)
    {
        ADD_FAILURE() << strPath << " is no 64-bit ELF file";
        return std::nullopt;
    }
    std::vector<Elf64_Phdr> loads;
    std::optional<Elf64_Phdr> dynamic;
    for (uint16_t i = 0; i < eh.e_phnum; ++i)
    {
        Elf64_Phdr ph;
        if (!ReadAt(bytes, eh.e_phoff + uint64_t(i) * eh.e_phentsize, &ph))
            return std::nullopt;
        if (ph.p_type == PT_LOAD)
            loads.push_back(ph);
        else if (ph.p_type == PT_DYNAMIC)
            dynamic = ph;
    }
    if (!dynamic)
    {
        ADD_FAILURE() << strPath << " has no dynamic segment";
        return std::nullopt;
    }
    std::optional<uint64_t> strtab, runpath, rpath;
    for (uint64_t off = dynamic->p_offset;
         off + sizeof(Elf64_Dyn) <= dynamic->p_offset + dynamic->p_filesz; off += sizeof(Elf64_Dyn))
    {
        Elf64_Dyn d;
        if (!ReadAt(bytes, off, &d) || d.d_tag == DT_NULL)
            break;
        if (d.d_tag == DT_STRTAB)
            strtab = d.d_un.d_ptr;
        else if (d.d_tag == DT_RUNPATH)
            runpath = d.d_un.d_val;
        else if (d.d_tag == DT_RPATH)
            rpath = d.d_un.d_val;
    }
    // DT_STRTAB is an address; the segment that loads it says where it is in the file.
    std::optional<uint64_t> strtabOffset;
    for (const Elf64_Phdr& ph : loads)
    {
        if (strtab && *strtab >= ph.p_vaddr && *strtab < ph.p_vaddr + ph.p_filesz)
            strtabOffset = *strtab - ph.p_vaddr + ph.p_offset;
    }
    if (!strtabOffset)
    {
        ADD_FAILURE() << strPath << " has no string table for its dynamic section";
        return std::nullopt;
    }
    auto stringAt = [&](uint64_t nIndex) -> std::optional<std::string>
    {
        const uint64_t off = *strtabOffset + nIndex;
        if (off >= bytes.size())
            return std::nullopt;
        return std::string(bytes.c_str() + off);
    };
    CSearchPaths paths;
    if (runpath)
        paths.runpath = stringAt(*runpath);
    if (rpath)
        paths.rpath = stringAt(*rpath);
    return paths;
}

std::vector<std::string> Entries(const std::string& strList)
{
    std::vector<std::string> out;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nColon = strList.find(':', nStart);
        out.push_back(strList.substr(nStart, nColon - nStart));
        if (nColon == std::string::npos)
            return out;
        nStart = nColon + 1;
    }
}

TEST(BuiltRunpath, NamesOnlyTheLibraryDirectoryAndNeverTheCurrentOne)
{
    const char* const kFiles[] = {
        "bin/corvane-host",        "lib/corvane/libCorvane.so",     "lib/corvane/libafx.so",
        "lib/corvane/libwin32.so", "lib/corvane/libZarvoCommon.so", "lib/corvane/libterm.so",
    };
    for (const char* pszFile : kFiles)
    {
        SCOPED_TRACE(pszFile);
        const fs::path path = fs::path(BuildDir()) / pszFile;
        const std::optional<CSearchPaths> paths = ReadSearchPaths(path.string());
        ASSERT_TRUE(paths.has_value());
        EXPECT_FALSE(paths->rpath.has_value())
            << "DT_RPATH would also reach the libraries it loads: " << *paths->rpath;
        ASSERT_TRUE(paths->runpath.has_value()) << "the libraries are in no system directory";
        for (const std::string& strEntry : Entries(*paths->runpath))
        {
            SCOPED_TRACE("RUNPATH " + *paths->runpath + ", entry '" + strEntry + "'");
            ASSERT_FALSE(strEntry.empty()) << "an empty entry is the current directory";
            std::string strDir = strEntry;
            for (const char* pszOrigin : {"${ORIGIN}", "$ORIGIN"})
            {
                if (strDir.rfind(pszOrigin, 0) == 0)
                    strDir = path.parent_path().string() + strDir.substr(strlen(pszOrigin));
            }
            ASSERT_EQ(strDir.front(), '/') << "a relative entry is taken from the current one";
            // The entry leads to the libraries, so the build tree runs as it is installed.
            EXPECT_TRUE(fs::exists(fs::path(strDir) / "libwin32.so"));
        }
    }
}

} // namespace
