// Loading, listing and saving the station file beside what the libraries underneath cost for
// the same work, at 100, 10,000 and 100,000 stations with sealed passwords, in one program:
//
//   floor    read the file's bytes and put every name into a std::unordered_map; libsodium's
//            XChaCha20-Poly1305 opening and sealing one password per station; writing the same
//            bytes aside, fsync, rename over, fsync of the directory
//   XML peer the same stations as an XML file, read with pugixml into a map, the passwords
//            base64 as clients of that kind keep them
//   Corvane  a load that opens no password, a load that opens every one, the module's
//            RetriveFTPStation, a save in which no password changed
//   host     `corvane-host list` of 100,000 stations as a child process, beside `cat` of the
//            file and `corvane-host --help`; the child's peak resident memory beside the file
//
// At the end a table gives each per station and the ratios between them (medians). Then the
// same ratios paired: each side timed in short bursts back to back with the other, round after
// round, and the median of the rounds' ratios taken, which a machine whose speed drifts moves
// far less than medians taken apart in time.
//
//   bin/load_bench [--benchmark_filter=...] [--benchmark_repetitions=N] [--no-paired]
//
// Without --benchmark_repetitions it runs 5 repetitions, randomly interleaved, and reports
// medians. --no-paired leaves the paired ratios out.
#include "ChildProcess.h"
#include "Floor.h"
#include "FTPInfo.h"
#include "FTPTreeCtrl.h"
#include "module/Corvane.h"

#include <windows.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sodium.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const int kSizes[] = {100, 10000, 100000};
constexpr int kHostSize = 100000;
const char kPassword[] = "password";

// A private root for the whole run, so the benchmark never touches the user's stations: one
// protection key, and a host directory for each size.
struct CBenchRoot
{
    CBenchRoot()
    {
        std::string strPattern = (fs::temp_directory_path() / "corvane-load-bench-XXXXXX");
        if (mkdtemp(strPattern.data()) == nullptr)
            std::abort();
        m_strRoot = strPattern;
        setenv("XDG_DATA_HOME", (m_strRoot + "/data").c_str(), 1);
        setenv("HOME", m_strRoot.c_str(), 1);
    }
    ~CBenchRoot() { fs::remove_all(m_strRoot); }
    std::string m_strRoot;
};

CBenchRoot& Root()
{
    static CBenchRoot root;
    return root;
}

fs::path OwnDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string StationName(int i)
{
    char sz[32];
    snprintf(sz, sizeof sz, "station-%06d", i);
    return sz;
}

// Everything one size needs, made once before its first benchmark and outside every timing.
struct CSizeData
{
    int m_nStations = 0;
    std::string m_strDir; // the host directory: ZARVO_HOME
    std::string m_strStationFile;
    std::string m_strXmlFile;
    std::string m_strBytes; // the station file's bytes
    std::vector<std::string> m_arrNames;
};

void MakeStationFile(const CSizeData& data)
{
    CFTPTreeCtrl store;
    for (const std::string& strName : data.m_arrNames)
    {
        CFTPInfo* pInfo = new CFTPInfo;
        pInfo->m_strName = strName.c_str();
        pInfo->m_strIP = "ftp.example.org";
        pInfo->m_nPort = 21;
        pInfo->m_strUserName = "user";
        pInfo->m_strPassword = kPassword;
        pInfo->m_strMemo = "a memo";
        store.m_mapFTPInfo.SetAt(pInfo->m_strName, pInfo);
    }
    if (!store.SerializeStations(FALSE))
        std::abort();
}

void MakeXmlFile(const CSizeData& data)
{
    char szPassword[64];
    sodium_bin2base64(szPassword, sizeof szPassword,
                      reinterpret_cast<const unsigned char*>(kPassword), strlen(kPassword),
                      sodium_base64_VARIANT_ORIGINAL);
    pugi::xml_document doc;
    pugi::xml_node servers = doc.append_child("Servers");
    for (const std::string& strName : data.m_arrNames)
    {
        pugi::xml_node s = servers.append_child("Server");
        s.append_child("Name").text() = strName.c_str();
        s.append_child("Host").text() = "ftp.example.org";
        s.append_child("Port").text() = 21;
        s.append_child("User").text() = "user";
        pugi::xml_node pass = s.append_child("Pass");
        pass.append_attribute("encoding") = "base64";
        pass.text() = szPassword;
        s.append_child("Comments").text() = "a memo";
    }
    if (!doc.save_file(data.m_strXmlFile.c_str()))
        std::abort();
}

// Makes the size's files on first use and points the host directory at them.
const CSizeData& Size(int nStations)
{
    static std::map<int, std::unique_ptr<CSizeData>> s_mapSizes;
    std::unique_ptr<CSizeData>& pData = s_mapSizes[nStations];
    if (pData == nullptr)
    {
        pData = std::make_unique<CSizeData>();
        pData->m_nStations = nStations;
        pData->m_strDir = Root().m_strRoot + "/" + std::to_string(nStations);
        pData->m_strStationFile = pData->m_strDir + "/ftpstation.dat";
        pData->m_strXmlFile = pData->m_strDir + "/sites.xml";
        for (int i = 0; i < nStations; ++i)
            pData->m_arrNames.push_back(StationName(i));
        fs::create_directories(pData->m_strDir);
        setenv("ZARVO_HOME", pData->m_strDir.c_str(), 1);
        MakeStationFile(*pData);
        MakeXmlFile(*pData);
        pData->m_strBytes = ReadBytes(pData->m_strStationFile);
    }
    setenv("ZARVO_HOME", pData->m_strDir.c_str(), 1);
    return *pData;
}

void PerStation(benchmark::State& state, int nStations)
{
    state.SetItemsProcessed(state.iterations() * nStations);
}

// One piece of work of the table, made ready for a size once and then done again and again:
// by the benchmark library, and back to back with the work it is compared with (the paired
// ratios). False when it failed.
using CJob = std::function<bool()>;
using PFN_MAKEJOB = CJob (*)(int nStations);

// ---------------------------------------------------------------------------------------------
// The floor

CJob FloorReadAndHash(int nStations)
{
    const CSizeData& data = Size(nStations);
    return [&data, nStations]
    {
        const std::string bytes = ReadBytes(data.m_strStationFile);
        std::unordered_map<std::string, int> mapNames;
        for (int i = 0; i < nStations; ++i)
            mapNames.emplace(data.m_arrNames[size_t(i)], i);
        benchmark::DoNotOptimize(bytes.size() + mapNames.size());
        return true;
    };
}

struct CSealed
{
    unsigned char m_arrNonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
    unsigned char m_arrCipher[sizeof kPassword - 1 + crypto_aead_xchacha20poly1305_ietf_ABYTES];
};

unsigned char g_arrKey[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];

unsigned char* BenchKey()
{
    return g_arrKey;
}

void Seal(CSealed& sealed)
{
    randombytes_buf(sealed.m_arrNonce, sizeof sealed.m_arrNonce);
    unsigned long long nCipher = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.m_arrCipher, &nCipher, reinterpret_cast<const unsigned char*>(kPassword),
        sizeof kPassword - 1, nullptr, 0, nullptr, sealed.m_arrNonce, BenchKey());
}

CJob FloorOpen(int nStations)
{
    auto pSealed = std::make_shared<std::vector<CSealed>>(static_cast<size_t>(nStations));
    for (CSealed& sealed : *pSealed)
        Seal(sealed);
    return [pSealed]
    {
        for (const CSealed& sealed : *pSealed)
        {
            unsigned char arrClear[sizeof kPassword];
            unsigned long long nClear = 0;
            if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                    arrClear, &nClear, nullptr, sealed.m_arrCipher, sizeof sealed.m_arrCipher,
                    nullptr, 0, sealed.m_arrNonce, BenchKey()) != 0)
                return false;
            benchmark::DoNotOptimize(arrClear);
        }
        return true;
    };
}

CJob FloorSeal(int nStations)
{
    auto pSealed = std::make_shared<std::vector<CSealed>>(static_cast<size_t>(nStations));
    return [pSealed]
    {
        for (CSealed& sealed : *pSealed)
            Seal(sealed);
        benchmark::DoNotOptimize(pSealed->data());
        return true;
    };
}

CJob FloorAtomicWrite(int nStations)
{
    const CSizeData& data = Size(nStations);
    return [&data] { return WriteAsideAndRename(data.m_strDir, data.m_strBytes); };
}

// ---------------------------------------------------------------------------------------------
// The XML peer

struct CXmlSite
{
    std::string m_strHost;
    int m_nPort = 0;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strMemo;
};

CJob XmlPeerLoad(int nStations)
{
    const CSizeData& data = Size(nStations);
    return [&data]
    {
        pugi::xml_document doc;
        if (!doc.load_file(data.m_strXmlFile.c_str()))
            return false;
        std::unordered_map<std::string, CXmlSite> mapSites;
        for (pugi::xml_node s : doc.child("Servers").children("Server"))
        {
            CXmlSite site;
            site.m_strHost = s.child_value("Host");
            site.m_nPort = s.child("Port").text().as_int();
            site.m_strUser = s.child_value("User");
            const char* pszBase64 = s.child_value("Pass");
            site.m_strPassword.resize(strlen(pszBase64));
            size_t nClear = 0;
            sodium_base642bin(reinterpret_cast<unsigned char*>(site.m_strPassword.data()),
                              site.m_strPassword.size(), pszBase64, strlen(pszBase64), nullptr,
                              &nClear, nullptr, sodium_base64_VARIANT_ORIGINAL);
            site.m_strPassword.resize(nClear);
            site.m_strMemo = s.child_value("Comments");
            mapSites.emplace(s.child_value("Name"), std::move(site));
        }
        benchmark::DoNotOptimize(mapSites.size());
        return true;
    };
}

// ---------------------------------------------------------------------------------------------
// Corvane

// Asks every record of a loaded store for its clear password.
size_t OpenEveryPassword(CFTPTreeCtrl& store)
{
    size_t nBytes = 0;
    POSITION pos = store.m_mapFTPInfo.GetStartPosition();
    while (pos != nullptr)
    {
        CString strName;
        CObject* pObject = nullptr;
        store.m_mapFTPInfo.GetNextAssoc(pos, strName, pObject);
        CFTPInfo* pInfo = static_cast<CFTPInfo*>(pObject);
        if (pInfo->OpenPassword())
            nBytes += size_t(pInfo->m_strPassword.GetLength());
    }
    return nBytes;
}

CJob LoadOpeningNone(int nStations)
{
    Size(nStations);
    return [nStations]
    {
        CFTPTreeCtrl store;
        return store.SerializeStations(TRUE) && store.m_mapFTPInfo.GetCount() == nStations;
    };
}

CJob LoadOpeningAll(int nStations)
{
    Size(nStations);
    return [nStations]
    {
        CFTPTreeCtrl store;
        return store.SerializeStations(TRUE) &&
               OpenEveryPassword(store) == size_t(nStations) * (sizeof kPassword - 1);
    };
}

PFN_RETRIVEFTPSTATION ModuleList()
{
    static const PFN_RETRIVEFTPSTATION s_pfn = []
    {
        const std::string strPath = (OwnDir() / "../lib/corvane/libCorvane.so").lexically_normal();
        HMODULE hModule = LoadLibraryA(strPath.c_str());
        if (hModule == nullptr)
            return PFN_RETRIVEFTPSTATION(nullptr);
        return reinterpret_cast<PFN_RETRIVEFTPSTATION>(
            reinterpret_cast<void (*)()>(GetProcAddress(hModule, "RetriveFTPStation")));
    }();
    return s_pfn;
}

// This program has a CFTPInfo class of its own, for the loads above, and a look-up by name
// finds the program's classes before a module's: the module's archive would make the program's
// records and take them for damage. While the module lists, the program's class steps aside
// (the end of an AFX_CLASSINIT takes its class out of the list; a new one puts it back).
class CProgramClassAside
{
public:
    CProgramClassAside()
    {
        s_entry.reset();
        AFX_CLASSINIT aside(RUNTIME_CLASS(CFTPInfo));
    }
    ~CProgramClassAside() { s_entry.emplace(RUNTIME_CLASS(CFTPInfo)); }

private:
    static inline std::optional<AFX_CLASSINIT> s_entry;
};

// While the job lives, the program's CFTPInfo class is out of the way (and the loads above
// cannot run).
CJob List(int nStations)
{
    Size(nStations);
    PFN_RETRIVEFTPSTATION pfnList = ModuleList();
    if (pfnList == nullptr)
        return [] { return false; };
    auto pAside = std::make_shared<CProgramClassAside>();
    return [pfnList, pAside, nStations]
    {
        CStringArray arrNames;
        pfnList(arrNames);
        return arrNames.GetSize() == nStations;
    };
}

CJob SaveUnchanged(int nStations)
{
    Size(nStations);
    auto pStore = std::make_shared<CFTPTreeCtrl>();
    if (!pStore->SerializeStations(TRUE))
        return [] { return false; };
    return [pStore] { return pStore->SerializeStations(FALSE) != FALSE; };
}

// The benchmark library's run of a job.
void RunJob(benchmark::State& state, PFN_MAKEJOB pfnMake, int nStations)
{
    const CJob job = pfnMake(nStations);
    for (auto _ : state)
    {
        if (!job())
        {
            state.SkipWithError("the work failed");
            break;
        }
    }
    PerStation(state, nStations);
}

// ---------------------------------------------------------------------------------------------
// The host as a child process

constexpr const char kRunChild[] = "--run-child";

// The small copy: runs the program given after kRunChild and writes what SpawnAndWait found.
int RunChildAndReport(int argc, char** argv)
{
    const CChildRun run = SpawnAndWait(std::vector<std::string>(argv + 2, argv + argc));
    printf("%d %.9f %ld\n", run.m_bOk ? 1 : 0, run.m_dSeconds, run.m_nPeakKiB);
    return 0;
}

CChildRun RunChild(const std::vector<std::string>& arrArgs)
{
    std::string strCommand = "'" + (OwnDir() / "load_bench").string() + "' " + kRunChild;
    for (const std::string& str : arrArgs)
        strCommand += " '" + str + "'";
    CChildRun run;
    FILE* pipe = popen(strCommand.c_str(), "r");
    if (pipe == nullptr)
        return run;
    int nOk = 0;
    if (fscanf(pipe, "%d %lf %ld", &nOk, &run.m_dSeconds, &run.m_nPeakKiB) != 3)
        nOk = 0;
    run.m_bOk = pclose(pipe) == 0 && nOk == 1;
    return run;
}

void RunChildBenchmark(benchmark::State& state, const std::vector<std::string>& arrArgs,
                       const CSizeData& data)
{
    long nPeakKiB = 0;
    for (auto _ : state)
    {
        const CChildRun run = RunChild(arrArgs);
        if (!run.m_bOk)
        {
            state.SkipWithError(("failed: " + arrArgs[0]).c_str());
            break;
        }
        state.SetIterationTime(run.m_dSeconds);
        nPeakKiB = std::max(nPeakKiB, run.m_nPeakKiB);
    }
    state.counters["peak_rss_MiB"] = double(nPeakKiB) / 1024.0;
    state.counters["file_MiB"] = double(data.m_strBytes.size()) / (1024.0 * 1024.0);
}

std::string HostPath()
{
    return (OwnDir() / "corvane-host").string();
}

void HostList(benchmark::State& state, int nStations)
{
    RunChildBenchmark(state, {HostPath(), "list"}, Size(nStations));
}

void HostCat(benchmark::State& state, int nStations)
{
    const CSizeData& data = Size(nStations);
    RunChildBenchmark(state, {"cat", data.m_strStationFile}, data);
}

void HostHelp(benchmark::State& state, int nStations)
{
    RunChildBenchmark(state, {HostPath(), "--help"}, Size(nStations));
}

// ---------------------------------------------------------------------------------------------
// Paired ratios
//
// The machine's speed drifts (by a third and more on a shared one) over seconds, and that moves
// medians taken apart in time. A paired ratio times the two sides back to back, in short bursts
// that alternate, round after round, and takes the median of the rounds' ratios.

constexpr int kPairedRounds = 15;
constexpr double kBurstSeconds = 0.01;

struct CReadySide
{
    CJob m_job;
    int m_nStations = 0;
    int m_nRuns = 1; // in a burst
};

// The time of one run, from a burst; nullopt when a run failed.
std::optional<double> TimeBurst(const CReadySide& side)
{
    Size(side.m_nStations);
    const auto tStart = std::chrono::steady_clock::now();
    for (int i = 0; i < side.m_nRuns; ++i)
        if (!side.m_job())
            return std::nullopt;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count() /
           side.m_nRuns;
}

// The median over the rounds of the first side's time over the sum of the others' (each
// divided by its stations when bPerStation).
std::optional<double> PairedRatio(std::vector<CReadySide> arrSides, bool bPerStation)
{
    // A first run warms each side up and tells how many runs make a burst.
    for (CReadySide& side : arrSides)
    {
        const std::optional<double> dOnce = TimeBurst(side);
        if (!dOnce)
            return std::nullopt;
        side.m_nRuns = std::max(1, static_cast<int>(kBurstSeconds / std::max(*dOnce, 1e-9)));
    }
    std::vector<double> arrRatios;
    std::vector<double> arrTimes(arrSides.size());
    for (int nRound = 0; nRound < kPairedRounds; ++nRound)
    {
        // Every other round the other way round, so that neither side always goes first.
        for (size_t k = 0; k < arrSides.size(); ++k)
        {
            const size_t i = nRound % 2 == 0 ? k : arrSides.size() - 1 - k;
            const std::optional<double> d = TimeBurst(arrSides[i]);
            if (!d)
                return std::nullopt;
            arrTimes[i] = bPerStation ? *d / arrSides[i].m_nStations : *d;
        }
        double dBottom = 0;
        for (size_t i = 1; i < arrTimes.size(); ++i)
            dBottom += arrTimes[i];
        arrRatios.push_back(arrTimes[0] / dBottom);
    }
    std::nth_element(arrRatios.begin(), arrRatios.begin() + arrRatios.size() / 2, arrRatios.end());
    return arrRatios[arrRatios.size() / 2];
}

// ---------------------------------------------------------------------------------------------
// Registration and the summary

using PFN_BENCH = void (*)(benchmark::State&, int);

struct CKind
{
    const char* m_pszName;
    PFN_MAKEJOB m_pfnMake;
    const char* m_pszLabel;
};

struct CHostKind
{
    const char* m_pszName;
    PFN_BENCH m_pfn;
    const char* m_pszLabel;
};

const CKind kKinds[] = {
    {"FloorReadAndHash", FloorReadAndHash, "floor: read the bytes, hash the names"},
    {"FloorOpen", FloorOpen, "floor: libsodium open, one password"},
    {"FloorSeal", FloorSeal, "floor: libsodium seal, one password"},
    {"FloorAtomicWrite", FloorAtomicWrite, "floor: write aside, fsync, rename, fsync dir"},
    {"XmlPeerLoad", XmlPeerLoad, "XML peer: pugixml into a map, base64"},
    {"LoadOpeningNone", LoadOpeningNone, "load, opening no password"},
    {"LoadOpeningAll", LoadOpeningAll, "load, opening every password"},
    {"List", List, "list (RetriveFTPStation)"},
    {"SaveUnchanged", SaveUnchanged, "save, no password changed"},
};

const CHostKind kHostKinds[] = {
    {"HostList", HostList, "corvane-host list"},
    {"HostCat", HostCat, "cat of the file"},
    {"HostHelp", HostHelp, "corvane-host --help"},
};

// The goals, for both tables: the time of the top work over the sum of the bottom ones', all
// at the column's size; with bAgainst100, the top work per station over the bottom per station
// at 100 stations.
struct CGoalRatio
{
    const char* m_pszLabel;
    const char* m_pszGoal;
    PFN_MAKEJOB m_pfnTop;
    std::vector<PFN_MAKEJOB> m_arrBottom;
    bool m_bAgainst100 = false;

    int BottomSize(int nStations) const { return m_bAgainst100 ? 100 : nStations; }
};

const CGoalRatio kGoalRatios[] = {
    {"load opening none / floor read+hash", "<= 1.5", LoadOpeningNone, {FloorReadAndHash}},
    {"load opening all / (floor read+hash + open)",
     "<= 1.5",
     LoadOpeningAll,
     {FloorReadAndHash, FloorOpen}},
    {"XML peer load / list", ">= 3 at 10,000", XmlPeerLoad, {List}},
    {"save unchanged / floor atomic write", "<= 1.3", SaveUnchanged, {FloorAtomicWrite}},
    {"load opening none per station / at 100",
     "within 1.5",
     LoadOpeningNone,
     {LoadOpeningNone},
     true},
};

const char* NameOf(PFN_MAKEJOB pfnMake)
{
    for (const CKind& kind : kKinds)
        if (kind.m_pfnMake == pfnMake)
            return kind.m_pszName;
    return "";
}

// A row of a table: the label, a value for each size ("-" where there is none), the goal.
void PrintRow(const char* pszLabel, const std::function<std::optional<double>(int)>& fnValue,
              const char* pszFormat, const char* pszGoal)
{
    printf("  %-56s", pszLabel);
    for (int nStations : kSizes)
    {
        const std::optional<double> value = fnValue(nStations);
        if (value)
            printf(pszFormat, *value);
        else
            printf("%10s", "-");
        fflush(stdout);
    }
    printf("   %s\n", pszGoal);
}

void PrintPairedRatios()
{
    printf("\nRatios, paired (median of %d back-to-back rounds)%20s%10s%10s   goal\n",
           kPairedRounds, "100", "10,000", "100,000");
    for (const CGoalRatio& ratio : kGoalRatios)
    {
        PrintRow(
            ratio.m_pszLabel,
            [&](int n)
            {
                std::vector<CReadySide> arrSides{{ratio.m_pfnTop(n), n}};
                for (PFN_MAKEJOB pfnMake : ratio.m_arrBottom)
                    arrSides.push_back({pfnMake(ratio.BottomSize(n)), ratio.BottomSize(n)});
                return PairedRatio(std::move(arrSides), ratio.m_bAgainst100);
            },
            "%10.2f", ratio.m_pszGoal);
    }
    fflush(stdout);
}

void RegisterAll()
{
    for (int nStations : kSizes)
    {
        for (const CKind& kind : kKinds)
        {
            benchmark::RegisterBenchmark(kind.m_pszName, RunJob, kind.m_pfnMake, nStations)
                ->Arg(nStations)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const CHostKind& kind : kHostKinds)
    {
        benchmark::RegisterBenchmark(kind.m_pszName, kind.m_pfn, kHostSize)
            ->Arg(kHostSize)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

double ToSeconds(double dValue, benchmark::TimeUnit unit)
{
    switch (unit)
    {
    case benchmark::kNanosecond:
        return dValue * 1e-9;
    case benchmark::kMicrosecond:
        return dValue * 1e-6;
    case benchmark::kMillisecond:
        return dValue * 1e-3;
    default:
        return dValue;
    }
}

// The console's report, and then a table made of the medians (of the only run without
// repetitions).
class CSummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
        {
            if (r.error_occurred)
                continue;
            const bool bMedian = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool bOnly = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!bMedian && !bOnly)
                continue;
            const auto key = std::make_pair(r.run_name.function_name, std::stoi(r.run_name.args));
            m_mapSeconds[key] = ToSeconds(r.GetAdjustedRealTime(), r.time_unit);
            for (const auto& [strName, counter] : r.counters)
                m_mapCounters[std::make_pair(r.run_name.function_name, strName)] = counter.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        PrintSummary();
    }

private:
    std::optional<double> Seconds(const char* pszKind, int nStations) const
    {
        auto it = m_mapSeconds.find(std::make_pair(std::string(pszKind), nStations));
        if (it == m_mapSeconds.end())
            return std::nullopt;
        return it->second;
    }

    std::optional<double> Counter(const char* pszKind, const char* pszCounter) const
    {
        auto it = m_mapCounters.find(std::make_pair(std::string(pszKind), std::string(pszCounter)));
        if (it == m_mapCounters.end())
            return std::nullopt;
        return it->second;
    }

    void PrintSummary() const
    {
        printf("\nPer station, ns (medians)%43s%10s%10s\n", "100", "10,000", "100,000");
        for (const CKind& kind : kKinds)
        {
            PrintRow(
                kind.m_pszLabel,
                [&](int n) -> std::optional<double>
                {
                    const std::optional<double> s = Seconds(kind.m_pszName, n);
                    if (!s)
                        return std::nullopt;
                    return *s * 1e9 / n;
                },
                "%10.0f", "");
        }

        printf("\nRatios%62s%10s%10s   goal\n", "100", "10,000", "100,000");
        for (const CGoalRatio& ratio : kGoalRatios)
        {
            PrintRow(
                ratio.m_pszLabel,
                [&](int n) -> std::optional<double>
                {
                    const std::optional<double> top = Seconds(NameOf(ratio.m_pfnTop), n);
                    double dBottom = 0;
                    for (PFN_MAKEJOB pfnMake : ratio.m_arrBottom)
                    {
                        const std::optional<double> d =
                            Seconds(NameOf(pfnMake), ratio.BottomSize(n));
                        if (!d)
                            return std::nullopt;
                        dBottom += *d;
                    }
                    if (!top || dBottom <= 0)
                        return std::nullopt;
                    if (ratio.m_bAgainst100)
                        return (*top / n) / (dBottom / 100);
                    return *top / dBottom;
                },
                "%10.2f", ratio.m_pszGoal);
        }

        const std::optional<double> list = Seconds("HostList", kHostSize);
        const std::optional<double> cat = Seconds("HostCat", kHostSize);
        const std::optional<double> help = Seconds("HostHelp", kHostSize);
        if (list && cat && help)
        {
            printf(
                "\ncorvane-host list of 100,000 stations: %.1f ms; cat %.1f ms + --help %.1f ms: "
                "%.2fx (goal <= 4)\n",
                *list * 1e3, *cat * 1e3, *help * 1e3, *list / (*cat + *help));
        }
        const std::optional<double> rss = Counter("HostList", "peak_rss_MiB");
        const std::optional<double> file = Counter("HostList", "file_MiB");
        if (rss && file && *file > 0)
        {
            printf("its peak resident memory %.1f MiB, the file %.1f MiB: %.2fx (goal < 2)\n", *rss,
                   *file, *rss / *file);
        }
        fflush(stdout);
    }

    std::map<std::pair<std::string, int>, double> m_mapSeconds;
    std::map<std::pair<std::string, std::string>, double> m_mapCounters;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && strcmp(argv[1], kRunChild) == 0)
        return RunChildAndReport(argc, argv);
    Root();
    if (sodium_init() < 0)
        return 1;
    crypto_aead_xchacha20poly1305_ietf_keygen(g_arrKey);
    std::vector<char*> arrArgs(argv, argv + argc);
    bool bRepetitions = false;
    bool bPaired = true;
    for (int i = 1; i < argc; ++i)
        bRepetitions |= strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    // The paired ratios take some seconds after the benchmarks; --no-paired leaves them out.
    for (auto it = arrArgs.begin() + 1; it != arrArgs.end();)
    {
        if (strcmp(*it, "--no-paired") == 0)
        {
            bPaired = false;
            it = arrArgs.erase(it);
        }
        else
            ++it;
    }
    char szRepetitions[] = "--benchmark_repetitions=5";
    char szInterleave[] = "--benchmark_enable_random_interleaving=true";
    char szAggregates[] = "--benchmark_report_aggregates_only=true";
    if (!bRepetitions)
        arrArgs.insert(arrArgs.begin() + 1, {szRepetitions, szInterleave, szAggregates});
    int nArgs = static_cast<int>(arrArgs.size());
    arrArgs.push_back(nullptr);
    benchmark::Initialize(&nArgs, arrArgs.data());
    if (benchmark::ReportUnrecognizedArguments(nArgs, arrArgs.data()))
        return 1;
    RegisterAll();
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (bPaired)
        PrintPairedRatios();
    return 0;
}
