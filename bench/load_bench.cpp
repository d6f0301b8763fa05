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
// At the end a table gives each per station and the ratios between them (medians).
//
//   bin/load_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
//
// Without --benchmark_repetitions it runs 5 repetitions, randomly interleaved, and reports
// medians.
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

extern char** environ;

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

// ---------------------------------------------------------------------------------------------
// The floor

void FloorReadAndHash(benchmark::State& state, int nStations)
{
    const CSizeData& data = Size(nStations);
    for (auto _ : state)
    {
        const std::string bytes = ReadBytes(data.m_strStationFile);
        std::unordered_map<std::string, int> mapNames;
        for (int i = 0; i < nStations; ++i)
            mapNames.emplace(data.m_arrNames[size_t(i)], i);
        benchmark::DoNotOptimize(bytes.size() + mapNames.size());
    }
    PerStation(state, nStations);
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

void FloorOpen(benchmark::State& state, int nStations)
{
    std::vector<CSealed> arrSealed(static_cast<size_t>(nStations));
    for (CSealed& sealed : arrSealed)
        Seal(sealed);
    for (auto _ : state)
    {
        for (const CSealed& sealed : arrSealed)
        {
            unsigned char arrClear[sizeof kPassword];
            unsigned long long nClear = 0;
            if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                    arrClear, &nClear, nullptr, sealed.m_arrCipher, sizeof sealed.m_arrCipher,
                    nullptr, 0, sealed.m_arrNonce, BenchKey()) != 0)
                state.SkipWithError("a password did not open");
            benchmark::DoNotOptimize(arrClear);
        }
    }
    PerStation(state, nStations);
}

void FloorSeal(benchmark::State& state, int nStations)
{
    std::vector<CSealed> arrSealed(static_cast<size_t>(nStations));
    for (auto _ : state)
    {
        for (CSealed& sealed : arrSealed)
            Seal(sealed);
        benchmark::DoNotOptimize(arrSealed.data());
    }
    PerStation(state, nStations);
}

void FloorAtomicWrite(benchmark::State& state, int nStations)
{
    const CSizeData& data = Size(nStations);
    for (auto _ : state)
    {
        if (!WriteAsideAndRename(data.m_strDir, data.m_strBytes))
            state.SkipWithError("the write failed");
    }
    PerStation(state, nStations);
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

void XmlPeerLoad(benchmark::State& state, int nStations)
{
    const CSizeData& data = Size(nStations);
    for (auto _ : state)
    {
        pugi::xml_document doc;
        if (!doc.load_file(data.m_strXmlFile.c_str()))
            state.SkipWithError("the XML file did not load");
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
    }
    PerStation(state, nStations);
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

void LoadOpeningNone(benchmark::State& state, int nStations)
{
    Size(nStations);
    for (auto _ : state)
    {
        CFTPTreeCtrl store;
        if (!store.SerializeStations(TRUE) || store.m_mapFTPInfo.GetCount() != nStations)
            state.SkipWithError("the load failed");
    }
    PerStation(state, nStations);
}

void LoadOpeningAll(benchmark::State& state, int nStations)
{
    Size(nStations);
    for (auto _ : state)
    {
        CFTPTreeCtrl store;
        if (!store.SerializeStations(TRUE) ||
            OpenEveryPassword(store) != size_t(nStations) * (sizeof kPassword - 1))
            state.SkipWithError("the load failed");
    }
    PerStation(state, nStations);
}

PFN_RETRIVEFTPSTATION ModuleList()
{
    static const PFN_RETRIVEFTPSTATION s_pfn = []
    {
        const std::string strPath = (OwnDir() / "../lib/libCorvane.so").lexically_normal();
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

void List(benchmark::State& state, int nStations)
{
    Size(nStations);
    PFN_RETRIVEFTPSTATION pfnList = ModuleList();
    if (pfnList == nullptr)
    {
        state.SkipWithError("the module did not load");
        return;
    }
    CProgramClassAside aside;
    for (auto _ : state)
    {
        CStringArray arrNames;
        pfnList(arrNames);
        if (arrNames.GetSize() != nStations)
            state.SkipWithError("the list is short");
    }
    PerStation(state, nStations);
}

void SaveUnchanged(benchmark::State& state, int nStations)
{
    Size(nStations);
    CFTPTreeCtrl store;
    if (!store.SerializeStations(TRUE))
        state.SkipWithError("the load failed");
    for (auto _ : state)
    {
        if (!store.SerializeStations(FALSE))
            state.SkipWithError("the save failed");
    }
    PerStation(state, nStations);
}

// ---------------------------------------------------------------------------------------------
// The host as a child process

struct CChildRun
{
    double m_dSeconds = 0;
    long m_nPeakKiB = 0;
    bool m_bOk = false;
};

// Runs the program with its output thrown away; the wall time from spawn to exit and the
// child's peak resident memory. A child's peak counts the memory of the process it was spawned
// from, so this program, large with the stations it holds, leaves the spawning to a small copy
// of itself (RunChildAndReport).
CChildRun SpawnAndWait(const std::vector<std::string>& arrArgs)
{
    std::vector<char*> argv;
    for (const std::string& str : arrArgs)
        argv.push_back(const_cast<char*>(str.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    CChildRun run;
    const auto tStart = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int nError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0)
        return run;
    int nStatus = 0;
    struct rusage usage = {};
    if (wait4(pid, &nStatus, 0, &usage) != pid)
        return run;
    run.m_dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    run.m_nPeakKiB = usage.ru_maxrss;
    run.m_bOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    return run;
}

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
// Registration and the summary

using PFN_BENCH = void (*)(benchmark::State&, int);

struct CKind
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

const CKind kHostKinds[] = {
    {"HostList", HostList, "corvane-host list"},
    {"HostCat", HostCat, "cat of the file"},
    {"HostHelp", HostHelp, "corvane-host --help"},
};

void RegisterAll()
{
    for (int nStations : kSizes)
    {
        for (const CKind& kind : kKinds)
        {
            benchmark::RegisterBenchmark(kind.m_pszName, kind.m_pfn, nStations)
                ->Arg(nStations)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const CKind& kind : kHostKinds)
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

    void Row(const char* pszLabel, const std::function<std::optional<double>(int)>& fnValue,
             const char* pszFormat, const char* pszGoal) const
    {
        printf("  %-56s", pszLabel);
        for (int nStations : kSizes)
        {
            const std::optional<double> value = fnValue(nStations);
            if (value)
                printf(pszFormat, *value);
            else
                printf("%10s", "-");
        }
        printf("   %s\n", pszGoal);
    }

    void PrintSummary() const
    {
        printf("\nPer station, ns (medians)%43s%10s%10s\n", "100", "10,000", "100,000");
        for (const CKind& kind : kKinds)
        {
            Row(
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

        auto ratio = [&](const char* pszTop, std::initializer_list<const char*> bottom)
        {
            return [=, this](int n) -> std::optional<double>
            {
                const std::optional<double> top = Seconds(pszTop, n);
                double dBottom = 0;
                for (const char* psz : bottom)
                {
                    const std::optional<double> s = Seconds(psz, n);
                    if (!s)
                        return std::nullopt;
                    dBottom += *s;
                }
                if (!top || dBottom <= 0)
                    return std::nullopt;
                return *top / dBottom;
            };
        };
        printf("\nRatios%62s%10s%10s   goal\n", "100", "10,000", "100,000");
        Row("load opening none / floor read+hash", ratio("LoadOpeningNone", {"FloorReadAndHash"}),
            "%10.2f", "<= 1.5");
        Row("load opening all / (floor read+hash + open)",
            ratio("LoadOpeningAll", {"FloorReadAndHash", "FloorOpen"}), "%10.2f", "<= 1.5");
        Row("XML peer load / list", ratio("XmlPeerLoad", {"List"}), "%10.2f", ">= 3 at 10,000");
        Row("save unchanged / floor atomic write", ratio("SaveUnchanged", {"FloorAtomicWrite"}),
            "%10.2f", "<= 1.3");
        Row(
            "load opening none per station / at 100",
            [&](int n) -> std::optional<double>
            {
                const std::optional<double> s = Seconds("LoadOpeningNone", n);
                const std::optional<double> s100 = Seconds("LoadOpeningNone", 100);
                if (!s || !s100)
                    return std::nullopt;
                return (*s / n) / (*s100 / 100);
            },
            "%10.2f", "within 1.5");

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
    for (int i = 1; i < argc; ++i)
        bRepetitions |= strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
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
    return 0;
}
