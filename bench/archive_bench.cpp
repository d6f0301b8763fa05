// The framework alone against N small records: an archive written to a file and read back
// (a name and a record per entry, the shape of a station file without its sealed passwords),
// and the string map filled, searched and walked. A load or a save of 100,000 records should
// take a few tens of milliseconds.
//
//   bin/archive_bench [--benchmark_filter=...]
#include "BenchHome.h"
#include <afx.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CBenchRecord : public CObject
{
    DECLARE_SERIAL(CBenchRecord)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_strName << m_strIP << m_nPort << m_strUser << m_strPassword << m_strMemo
               << m_bFlag;
        else
            ar >> m_strName >> m_strIP >> m_nPort >> m_strUser >> m_strPassword >> m_strMemo >>
                m_bFlag;
    }
    CString m_strName, m_strIP, m_strUser, m_strPassword, m_strMemo;
    int m_nPort = 21;
    BOOL m_bFlag = FALSE;
};
IMPLEMENT_SERIAL(CBenchRecord, CObject, 0)

namespace
{

std::string TempFile()
{
    return Home().root + "/archive.dat";
}

CString Name(int i)
{
    CString s;
    s.Format("station-%06d", i);
    return s;
}

struct Records
{
    explicit Records(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            auto p = std::make_unique<CBenchRecord>();
            p->m_strName = Name(i);
            p->m_strIP = "192.168.0.1";
            p->m_strUser = "user";
            p->m_strMemo = "memo";
            map.SetAt(p->m_strName, p.get());
            arr.push_back(std::move(p));
        }
    }
    std::vector<std::unique_ptr<CBenchRecord>> arr;
    CMapStringToOb map;
};

void Save(const CMapStringToOb& map)
{
    CFile file(TempFile().c_str(),
               CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive);
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    ar.WriteCount(static_cast<DWORD_PTR>(map.GetCount()));
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr)
    {
        CString key;
        CObject* p = nullptr;
        map.GetNextAssoc(pos, key, p);
        ar << key << p;
    }
    ar.Close();
    file.Close();
}

void BM_ArchiveSave(benchmark::State& state)
{
    Records records(static_cast<int>(state.range(0)));
    for (auto _ : state)
        Save(records.map);
}
BENCHMARK(BM_ArchiveSave)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ArchiveLoad(benchmark::State& state)
{
    {
        Records records(static_cast<int>(state.range(0)));
        Save(records.map);
    }
    for (auto _ : state)
    {
        CFile file(TempFile().c_str(), CFile::modeRead | CFile::shareExclusive);
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        CMapStringToOb map;
        const DWORD_PTR n = ar.ReadCount();
        for (DWORD_PTR i = 0; i < n; ++i)
        {
            CString key;
            ar >> key;
            map.SetAt(key, ar.ReadObject(RUNTIME_CLASS(CBenchRecord)));
        }
        ar.Close();
        POSITION pos = map.GetStartPosition();
        while (pos != nullptr)
        {
            CString key;
            CObject* p = nullptr;
            map.GetNextAssoc(pos, key, p);
            delete p;
        }
    }
}
BENCHMARK(BM_ArchiveLoad)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MapFillLookUpWalk(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<CString> names;
    for (int i = 0; i < n; ++i)
        names.push_back(Name(i));
    for (auto _ : state)
    {
        CMapStringToOb map;
        for (const CString& name : names)
            map.SetAt(name, nullptr);
        CObject* p = nullptr;
        for (const CString& name : names)
            benchmark::DoNotOptimize(map.Lookup(name, p));
        POSITION pos = map.GetStartPosition();
        CString key;
        while (pos != nullptr)
            map.GetNextAssoc(pos, key, p);
        for (const CString& name : names)
            map.RemoveKey(name);
    }
}
BENCHMARK(BM_MapFillLookUpWalk)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
