// The station store against N stations: load, list the names, look one up, save; beside a
// baseline of the least any load must do (read the file's bytes, put N names into a hash map)
// and the cost of opening N sealed passwords, which a load adds to it.
//
//   bin/station_bench [--benchmark_filter=...]
#include "BenchHome.h"
#include "StationFile.h"
#include "FTPInfo.h"
#include "FTPTreeCtrl.h"

#include <dpapi.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>

namespace
{

CString Name(int i)
{
    CString s;
    s.Format("station-%06d", i);
    return s;
}

void Load(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    for (auto _ : state)
    {
        CFTPTreeCtrl store;
        store.SerializeStations(TRUE);
        benchmark::DoNotOptimize(store.m_mapFTPInfo.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void ListNames(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    CFTPTreeCtrl store;
    store.SerializeStations(TRUE);
    for (auto _ : state)
    {
        CStringArray arr;
        store.GetStationNames(arr);
        benchmark::DoNotOptimize(arr.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void LookUp(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    CFTPTreeCtrl store;
    store.SerializeStations(TRUE);
    const CString strName = Name(n / 2);
    for (auto _ : state)
    {
        CObject* p = nullptr;
        benchmark::DoNotOptimize(store.m_mapFTPInfo.Lookup(strName, p));
    }
}

void Save(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    CFTPTreeCtrl store;
    store.SerializeStations(TRUE);
    for (auto _ : state)
        store.SerializeStations(FALSE);
    state.SetItemsProcessed(state.iterations() * n);
}

// The least a load must do: read the bytes and hash n names.
void BaselineReadAndHash(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    for (auto _ : state)
    {
        std::ifstream in(Home().StationFile(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::unordered_map<std::string, int> names;
        for (int i = 0; i < n; ++i)
            names.emplace(static_cast<LPCSTR>(Name(i)), i);
        benchmark::DoNotOptimize(bytes.size() + names.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// What a load adds on top of the baseline: opening n sealed passwords.
void BaselineUnprotect(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    BYTE clear[] = "password";
    DATA_BLOB in = {8, clear};
    DATA_BLOB sealed = {0, nullptr};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &sealed))
        std::abort();
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            DATA_BLOB out = {0, nullptr};
            CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &out);
            LocalFree(out.pbData);
        }
    }
    LocalFree(sealed.pbData);
    state.SetItemsProcessed(state.iterations() * n);
}

#define STATION_SIZES ->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)

BENCHMARK(Load) STATION_SIZES;
BENCHMARK(ListNames) STATION_SIZES;
BENCHMARK(LookUp)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(Save) STATION_SIZES;
BENCHMARK(BaselineReadAndHash) STATION_SIZES;
BENCHMARK(BaselineUnprotect) STATION_SIZES;

} // namespace

int main(int argc, char** argv)
{
    Home();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
