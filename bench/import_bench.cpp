// corvane-host import of N sites from each client's format, beside where its time goes:
// reading the file alone, and one add into a station file that already holds N stations.
// Every add is a whole load, change and save of the station file through the module's
// export, so a run of N adds costs about N loads and saves of a growing file.
//
//   bin/import_bench [--benchmark_filter=...]
#include "BenchHome.h"
#include "CommandLine.h"
#include "Import.h"
#include "StationModule.h"
#include "formats/SiteFormats.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

// The module, loaded once in the run's private home.
struct BenchModule
{
    BenchModule()
    {
        std::filesystem::create_directories(Home().root + "/zarvo");
        std::string strError;
        if (!module.Load(strError))
            std::abort();
    }
    CStationModule module;
};

CStationModule& Module()
{
    static BenchModule s_module;
    return s_module.module;
}

// That client's password form without its flag: length, no filler, the bytes.
std::string Obfuscated(const std::string& strPassword)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    auto put = [&](unsigned char c)
    {
        const unsigned char x = static_cast<unsigned char>(~c ^ 0xA3);
        strOut += kHex[x >> 4];
        strOut += kHex[x & 0x0F];
    };
    put(static_cast<unsigned char>(strPassword.size()));
    put(0);
    for (char c : strPassword)
        put(static_cast<unsigned char>(c));
    return strOut;
}

// N FTP sites with a user and a password, in ten folders where the format has them.
std::string MakeSites(const std::string& strFormat, int n)
{
    std::string strText;
    if (strFormat == "filezilla")
        strText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FileZilla3><Servers>\n";
    for (int i = 0; i < n; ++i)
    {
        const std::string strI = std::to_string(i);
        const std::string strHost = "host" + strI + ".example";
        const std::string strFolder = "folder" + std::to_string(i % 10);
        if (strFormat == "filezilla")
            strText += "<Folder>" + strFolder + "<Server><Host>" + strHost +
                       "</Host><Port>21</Port><Protocol>0</Protocol><User>user" + strI +
                       "</User><Pass>secret" + strI + "</Pass><Logontype>1</Logontype><Name>site" +
                       strI + "</Name></Server></Folder>\n";
        else if (strFormat == "netrc")
            strText +=
                "machine " + strHost + " login user" + strI + " password secret" + strI + "\n";
        else if (strFormat == "lftp")
            strText += strFolder + "/site" + strI + "\tftp://user" + strI + ":secret" + strI + "@" +
                       strHost + ":21/\n";
        else
            strText += "[Sessions\\" + strFolder + "/site" + strI + "]\nHostName=" + strHost +
                       "\nUserName=user" + strI + "\nPassword=" + Obfuscated("secret" + strI) +
                       "\nFSProtocol=5\n\n";
    }
    if (strFormat == "filezilla")
        strText += "</Servers></FileZilla3>\n";
    return strText;
}

const char* const kFormats[] = {"filezilla", "netrc", "lftp", "winscp"};

// The whole command, as a user runs it, its summary sent away.
void BM_Import(benchmark::State& state)
{
    BenchHome& home = Home();
    const std::string strFormat = kFormats[state.range(0)];
    const int n = static_cast<int>(state.range(1));
    const std::string strPath = home.root + "/sites." + strFormat;
    std::ofstream(strPath, std::ios::binary) << MakeSites(strFormat, n);
    const char* argv[] = {"corvane-host", "import", strFormat.c_str(), strPath.c_str()};
    const CCommandLine cmd = ParseCommandLine(4, argv);

    const int fdNull = open("/dev/null", O_WRONLY);
    const int fdStdout = dup(STDOUT_FILENO);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::filesystem::remove(home.StationFile());
        fflush(stdout);
        dup2(fdNull, STDOUT_FILENO);
        state.ResumeTiming();
        const int nExit = ImportStations(Module(), cmd);
        state.PauseTiming();
        fflush(stdout);
        dup2(fdStdout, STDOUT_FILENO);
        state.ResumeTiming();
        if (nExit != 0)
        {
            state.SkipWithError("the import failed");
            break;
        }
    }
    close(fdNull);
    close(fdStdout);
    state.SetLabel(strFormat);
    state.SetComplexityN(n);
    state.counters["per_site_us"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_Import)
    ->ArgsProduct({{0, 1, 2, 3}, {125, 250, 500, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Reading and checking the file alone: what the import costs before its first add.
void BM_ReadSites(benchmark::State& state)
{
    const std::string strFormat = kFormats[state.range(0)];
    const std::string strText = MakeSites(strFormat, static_cast<int>(state.range(1)));
    const CSiteFormat& format = *FindSiteFormat(strFormat);
    for (auto _ : state)
    {
        CSiteFile file;
        CSiteFileError error;
        if (!format.pfnRead(strText, file, error))
        {
            state.SkipWithError("the file does not read");
            break;
        }
        benchmark::DoNotOptimize(file.m_arrSites.data());
    }
    state.SetLabel(strFormat);
}
BENCHMARK(BM_ReadSites)->ArgsProduct({{0, 1, 2, 3}, {1000}})->Unit(benchmark::kMicrosecond);

// One add through the export into a station file of N stations: the step an import repeats.
void BM_AddToFileOf(benchmark::State& state)
{
    BenchHome& home = Home();
    const int n = static_cast<int>(state.range(0));
    std::filesystem::remove(home.StationFile());
    for (int i = 0; i < n; ++i)
        Module().m_pfnAddNewFTPStation(("s" + std::to_string(i)).c_str(), "h", 21, "u", "secret",
                                       "");
    for (auto _ : state)
    {
        if (!Module().m_pfnAddNewFTPStation("extra", "h", 21, "u", "secret", ""))
        {
            state.SkipWithError(("the add failed: " + std::to_string(GetLastError())).c_str());
            break;
        }
        state.PauseTiming();
        Module().m_pfnDeleteFTPStation("extra");
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_AddToFileOf)->RangeMultiplier(4)->Range(1, 4096)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
