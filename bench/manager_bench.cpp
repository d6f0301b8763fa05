// Opening the station manager on a file of N stations, up to the first full screen: the load,
// the tree and the first paint. Beside it the load of the same file alone, and the floor: the
// file's bytes read and every name put into a hash map, with no code of the project between.
//
// Closing it: Close's save alone, when nobody else wrote the file meanwhile and when another
// writer changed one station (the save then merges), beside an export's save of the same store
// and the floor: the same bytes written aside, synced, renamed over, the directory synced.
//
//   bin/manager_bench [--benchmark_filter=...]
#include "BenchHome.h"
#include "Floor.h"
#include "StationFile.h"
#include "CorvaneDlg.h"
#include "FTPInfo.h"
#include "FTPTreeCtrl.h"

#include <winscript.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

void OpenManager(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    for (auto _ : state)
    {
        win32::CScriptedDisplay display(80, 28);
        win32::CDisplayScope scope(&display);
        CCorvaneDlg dlg;
        Clock::time_point tShown;
        // The window system asks for input once the first screen is presented.
        display.Then(
            [&](const win32::Screen&)
            {
                tShown = Clock::now();
                display.Escape();
            });
        const Clock::time_point tStart = Clock::now();
        dlg.DoModal();
        state.SetIterationTime(std::chrono::duration<double>(tShown - tStart).count());
    }
    state.counters["stations"] = n;
}

void LoadAlone(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    for (auto _ : state)
    {
        CFTPTreeCtrl store;
        const Clock::time_point tStart = Clock::now();
        if (!store.SerializeStations(TRUE))
            std::abort();
        benchmark::DoNotOptimize(store.m_mapFTPInfo.GetCount());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tStart).count());
    }
    state.counters["stations"] = n;
}

// Close's handler, reachable so that its time alone is measured.
class CTimedDlg : public CCorvaneDlg
{
public:
    using CCorvaneDlg::OnCancel;
};

// Another writer, as an export is: under the lock, it loads, changes one station and saves.
void ChangeOneStation(int nRound)
{
    CFTPTreeCtrl other;
    if (!other.GetStationFile().Lock() || !other.SerializeStations(TRUE))
        std::abort();
    CObject* pObject = nullptr;
    if (!other.m_mapFTPInfo.Lookup("station-000007", pObject))
        std::abort();
    static_cast<CFTPInfo*>(pObject)->m_strIP.Format("changed-%d.example", nRound);
    if (!other.SerializeStations(FALSE))
        std::abort();
}

void CloseManager(benchmark::State& state, bool bOtherWriter)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    int nRound = 0;
    for (auto _ : state)
    {
        win32::CScriptedDisplay display(80, 28);
        win32::CDisplayScope scope(&display);
        CTimedDlg dlg;
        double dSeconds = 0;
        display.Then(
            [&](const win32::Screen&)
            {
                if (bOtherWriter)
                    ChangeOneStation(++nRound);
                const Clock::time_point tStart = Clock::now();
                dlg.OnCancel();
                dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
            });
        dlg.DoModal();
        state.SetIterationTime(dSeconds);
    }
    state.counters["stations"] = n;
}

void CloseNobodyElseWrote(benchmark::State& state)
{
    CloseManager(state, false);
}

void CloseAfterAnotherWriter(benchmark::State& state)
{
    CloseManager(state, true);
}

// What an export's save costs on the same file: the store as its load left it, written.
void ExportSave(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    CFTPTreeCtrl store;
    if (!store.SerializeStations(TRUE))
        std::abort();
    for (auto _ : state)
    {
        const Clock::time_point tStart = Clock::now();
        if (!store.SerializeStations(FALSE))
            std::abort();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tStart).count());
    }
    state.counters["stations"] = n;
}

// The floor for opening: the file's bytes read and every name put into a hash map, with no code
// of the project between.
void FloorReadAndHash(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    std::vector<std::string> arrNames;
    for (int i = 0; i < n; ++i)
    {
        char sz[32];
        snprintf(sz, sizeof sz, "station-%06d", i);
        arrNames.emplace_back(sz);
    }
    for (auto _ : state)
    {
        const Clock::time_point tStart = Clock::now();
        const std::string bytes = ReadBytes(Home().StationFile());
        std::unordered_map<std::string, int> mapNames;
        for (int i = 0; i < n; ++i)
            mapNames.emplace(arrNames[size_t(i)], i);
        benchmark::DoNotOptimize(bytes.size() + mapNames.size());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tStart).count());
    }
    state.counters["stations"] = n;
}

// The floor for closing: the same bytes written aside, synced, renamed over, the directory
// synced.
void FloorAtomicWrite(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    MakeStationFile(n);
    const std::string bytes = ReadBytes(Home().StationFile());
    for (auto _ : state)
    {
        const Clock::time_point tStart = Clock::now();
        if (!WriteAsideAndRename(Home().root, bytes))
            std::abort();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - tStart).count());
    }
    state.counters["stations"] = n;
}

} // namespace

#define MANAGER_SIZES                                                                              \
    ->Arg(100)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)

BENCHMARK(OpenManager) MANAGER_SIZES;
BENCHMARK(LoadAlone) MANAGER_SIZES;
BENCHMARK(FloorReadAndHash) MANAGER_SIZES;

#define CLOSE_SIZES ->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)

BENCHMARK(FloorAtomicWrite) CLOSE_SIZES;
BENCHMARK(ExportSave) CLOSE_SIZES;
BENCHMARK(CloseNobodyElseWrote) CLOSE_SIZES;
BENCHMARK(CloseAfterAnotherWriter) CLOSE_SIZES;

BENCHMARK_MAIN();
