// The host's commands and the manager as whole processes, the way a user runs them, on station
// files of realistic stations (see FillRealisticStation), each beside its floor timed in the
// same run, round after round, and the medians compared:
//
//   list        against  `cat` of the file + `corvane-host --help`     time <= 2x, peak <= 1.5x
//   show NAME   against  the same                                      time <= 2.5x, <= 1.5x
//   add NAME    against  `list` + the bytes the add wrote, written aside, synced, renamed over
//                        and the directory synced, by a process of its own      time <= 1.5x
//   manager     open(N) - open(no stations) against the load of the same file into a store in
//               a process of its own, timed inside it                 time <= 1.5x, peak <= 3x
//
// Peaks are the whole process's maximum resident memory (wait4), over the file's size; the
// ratios are those of the medians. Rows without a goal are for finding where memory goes: the
// manager's peak above that of an empty open, and the peak of the process that loads the store.
// The show looks up the last station of the file's order, the one a reader from the front
// finds last.
//
// The manager runs on a terminal of 80x28 that this program holds (a pseudo-terminal, so that
// the host is its own child and wait4 gives its peak). Its first screen is reached when the
// host, having written the screen, blocks in the display's wait for input (poll on the
// terminal and the wake pipe, no timeout, as /proc/PID/syscall shows it); the time is taken
// there, and the host is then killed. Close or Escape is not used: Close writes the whole file
// again, which would add a save to the open; with SIGKILL the peak is that of the open alone.
//
//   bin/command_bench [--sizes 10000,100000,1000000] [--runs N]
//
// The commands run at the sizes from 100,000 up (below, the host's start-up outweighs the
// file); the manager at every size. --runs (9 unless given) is the rounds at each size, half
// as many from 1,000,000 up. The program itself stays small: the files are made, and the
// store's load timed, by copies of it, so that no child's peak inherits a large parent's.
#include "BenchHome.h"
#include "ChildProcess.h"
#include "Floor.h"
#include "StationFile.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCommandMinSize = 100000;

std::string OwnPath()
{
    return fs::read_symlink("/proc/self/exe").string();
}

std::string HostPath()
{
    return (fs::path(OwnPath()).parent_path() / "corvane-host").string();
}

long OwnPeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string strLine; std::getline(status, strLine);)
        if (strLine.rfind("VmHWM:", 0) == 0)
            return atol(strLine.c_str() + 6);
    return 0;
}

double Median(std::vector<double> arr)
{
    if (arr.empty())
        return 0;
    std::sort(arr.begin(), arr.end());
    return arr[arr.size() / 2];
}

[[noreturn]] void Fail(const std::string& strWhat)
{
    fprintf(stderr, "command_bench: %s\n", strWhat.c_str());
    exit(1);
}

CChildRun MustRun(const std::vector<std::string>& arrArgs)
{
    const CChildRun run = SpawnAndWait(arrArgs, true);
    if (!run.m_bOk)
        Fail("failed: " + arrArgs[0] + (arrArgs.size() > 1 ? " " + arrArgs[1] : ""));
    return run;
}

// ---------------------------------------------------------------------------------------------
// The copies' parts

// The store's load of $ZARVO_HOME's station file, timed from inside; prints the seconds and
// the process's peak after it.
int TimeLoad()
{
    CFTPTreeCtrl store;
    const Clock::time_point tStart = Clock::now();
    if (!store.SerializeStations(TRUE))
        return 1;
    const double dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
    printf("%.9f %ld %ld\n", dSeconds, OwnPeakKiB(), long(store.m_mapFTPInfo.GetCount()));
    return 0;
}

// The add's floor beyond the list: the same bytes written aside, synced, renamed over.
int FloorWrite(const char* pszSource, const char* pszDir)
{
    const std::string bytes = ReadBytes(pszSource);
    return !bytes.empty() && WriteAsideAndRename(pszDir, bytes) ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// The manager on a terminal of its own

// True when the process waits in the display's input wait: poll(2) on two descriptors with no
// timeout, the terminal and the wake pipe.
bool WaitsForInput(pid_t pid)
{
    char szPath[64];
    snprintf(szPath, sizeof szPath, "/proc/%d/syscall", int(pid));
    std::ifstream file(szPath);
    std::string strNumber, strFds, strCount, strTimeout;
    if (!(file >> strNumber >> strFds >> strCount >> strTimeout))
        return false;
    return strNumber == "7" && strCount == "0x2" &&
           (strTimeout == "0xffffffffffffffff" || strTimeout == "0xffffffff");
}

// Opens the manager on a station file of $ZARVO_HOME and times it to its first screen.
CChildRun OpenManager()
{
    const std::string strHost = HostPath();
    winsize size = {};
    size.ws_row = 28;
    size.ws_col = 80;
    int fdTerminal = -1;
    CChildRun run;
    const Clock::time_point tStart = Clock::now();
    const pid_t pid = forkpty(&fdTerminal, nullptr, nullptr, &size);
    if (pid < 0)
        return run;
    if (pid == 0)
    {
        setenv("TERM", "xterm", 1);
        execl(strHost.c_str(), strHost.c_str(), "manage", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The title is on the first screen only; before it nothing waits for input.
    static const char kTitle[] = "FTP Station Manager";
    std::string strSeen;
    bool bTitle = false;
    bool bWaits = false;
    Clock::time_point tWaits;
    for (;;)
    {
        pollfd pfd = {fdTerminal, POLLIN, 0};
        // Once the screen is coming, the host is watched closely.
        const int r = poll(&pfd, 1, bTitle ? 0 : 1);
        if (r > 0)
        {
            char buf[65536];
            const ssize_t n = read(fdTerminal, buf, sizeof buf);
            if (n <= 0)
                break; // the host ended before its screen
            if (!bTitle)
            {
                strSeen.append(buf, size_t(n));
                bTitle = strSeen.find(kTitle) != std::string::npos;
                if (strSeen.size() > 4096)
                    strSeen.erase(0, strSeen.size() - 64);
            }
            continue;
        }
        if (bTitle && WaitsForInput(pid))
        {
            tWaits = Clock::now();
            bWaits = true;
            break;
        }
        if (Clock::now() - tStart > std::chrono::minutes(5))
            break;
        if (bTitle)
            usleep(50);
    }
    kill(pid, SIGKILL);
    int nStatus = 0;
    struct rusage usage = {};
    const bool bWaited = wait4(pid, &nStatus, 0, &usage) == pid;
    close(fdTerminal);
    run.m_bOk = bWaits && bWaited;
    run.m_dSeconds = std::chrono::duration<double>(tWaits - tStart).count();
    run.m_nPeakKiB = usage.ru_maxrss;
    return run;
}

// ---------------------------------------------------------------------------------------------
// One size

struct CSizeRuns
{
    std::vector<double> arrList, arrCat, arrHelp, arrShow, arrAdd, arrWrite, arrOpen, arrOpenEmpty,
        arrLoad;
    long nListPeak = 0, nShowPeak = 0, nOpenPeak = 0, nOpenEmptyPeak = 0, nLoadPeak = 0;
};

struct CSizeFigures
{
    int n = 0;
    double dFileBytes = 0;
    bool bCommands = false;
    double dList = 0, dCat = 0, dHelp = 0, dShow = 0, dAdd = 0, dWrite = 0, dOpen = 0,
           dOpenEmpty = 0, dLoad = 0;
    long nListPeak = 0, nShowPeak = 0, nOpenPeak = 0, nOpenEmptyPeak = 0, nLoadPeak = 0;
};

std::string SizeDir(int n)
{
    return Home().root + "/" + std::to_string(n);
}

void UseDir(const std::string& strDir)
{
    setenv("ZARVO_HOME", strDir.c_str(), 1);
}

// The last line of a small file's tail.
std::string LastLine(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    file.seekg(0, std::ios::end);
    const std::streamoff nSize = file.tellg();
    const std::streamoff nTail = std::min<std::streamoff>(nSize, 4096);
    file.seekg(nSize - nTail);
    std::string strTail(static_cast<size_t>(nTail), '\0');
    file.read(strTail.data(), nTail);
    while (!strTail.empty() && strTail.back() == '\n')
        strTail.pop_back();
    return strTail.substr(strTail.rfind('\n') + 1);
}

// The files of a size, made by a copy of this program: the station file, a copy to put back
// after each add, what one add writes (the floor's bytes), and the name the show looks up.
struct CSizeFiles
{
    std::string m_strDir, m_strStations, m_strPristine, m_strAdded, m_strFloorDir, m_strLast;
};

CSizeFiles MakeFiles(int n)
{
    CSizeFiles files;
    files.m_strDir = SizeDir(n);
    files.m_strStations = files.m_strDir + "/ftpstation.dat";
    files.m_strPristine = files.m_strDir + ".pristine";
    files.m_strAdded = files.m_strDir + ".added";
    files.m_strFloorDir = files.m_strDir + "-floor";
    fs::create_directories(files.m_strDir);
    fs::create_directories(files.m_strFloorDir);
    UseDir(files.m_strDir);
    MustRun({OwnPath(), "--make", std::to_string(n)});
    fs::copy_file(files.m_strStations, files.m_strPristine, fs::copy_options::overwrite_existing);
    if (n > 0)
    {
        const std::string strNames = files.m_strDir + ".names";
        MustRun({"sh", "-c", "\"$0\" list > \"$1\"", HostPath(), strNames});
        files.m_strLast = LastLine(strNames);
        fs::remove(strNames);
    }
    return files;
}

void PutBack(const CSizeFiles& files)
{
    const std::string strTemp = files.m_strStations + ".bench";
    fs::copy_file(files.m_strPristine, strTemp, fs::copy_options::overwrite_existing);
    fs::rename(strTemp, files.m_strStations);
}

const std::vector<std::string> kAddArgs = {
    "--ip",   "ftp.added.example.com",
    "--port", "2121",
    "--user", "newcomer",
    "--memo", "added from the command line to see what one more station costs"};

double RunLoad(const CSizeFiles& files, long& nPeakKiB)
{
    UseDir(files.m_strDir);
    FILE* pipe = popen(("'" + OwnPath() + "' --load").c_str(), "r");
    double dSeconds = -1;
    long nPeak = 0, nCount = 0;
    if (pipe == nullptr || fscanf(pipe, "%lf %ld %ld", &dSeconds, &nPeak, &nCount) != 3)
        dSeconds = -1;
    if (pipe != nullptr && pclose(pipe) != 0)
        dSeconds = -1;
    if (dSeconds < 0)
        Fail("the store's load failed");
    nPeakKiB = std::max(nPeakKiB, nPeak);
    return dSeconds;
}

double RunManager(const std::string& strDir, long& nPeakKiB)
{
    UseDir(strDir);
    const CChildRun run = OpenManager();
    if (!run.m_bOk)
        Fail("the manager did not reach its first screen");
    nPeakKiB = std::max(nPeakKiB, run.m_nPeakKiB);
    return run.m_dSeconds;
}

CSizeFigures Measure(int n, int nRuns, const CSizeFiles& empty)
{
    CSizeFigures f;
    f.n = n;
    f.bCommands = n >= kCommandMinSize;
    const CSizeFiles files = MakeFiles(n);
    f.dFileBytes = double(fs::file_size(files.m_strStations));
    const std::string strHost = HostPath();
    std::vector<std::string> arrAdd = {strHost, "add", "one-more-station"};
    arrAdd.insert(arrAdd.end(), kAddArgs.begin(), kAddArgs.end());
    if (f.bCommands)
    {
        MustRun(arrAdd);
        fs::copy_file(files.m_strStations, files.m_strAdded, fs::copy_options::overwrite_existing);
        PutBack(files);
    }
    CSizeRuns r;
    for (int nRun = 0; nRun < nRuns; ++nRun)
    {
        UseDir(files.m_strDir);
        if (f.bCommands)
        {
            CChildRun run = MustRun({strHost, "list"});
            r.arrList.push_back(run.m_dSeconds);
            r.nListPeak = std::max(r.nListPeak, run.m_nPeakKiB);
            r.arrCat.push_back(MustRun({"cat", files.m_strStations}).m_dSeconds);
            r.arrHelp.push_back(MustRun({strHost, "--help"}).m_dSeconds);
            run = MustRun({strHost, "show", files.m_strLast});
            r.arrShow.push_back(run.m_dSeconds);
            r.nShowPeak = std::max(r.nShowPeak, run.m_nPeakKiB);
            r.arrAdd.push_back(MustRun(arrAdd).m_dSeconds);
            PutBack(files);
            r.arrWrite.push_back(
                MustRun({OwnPath(), "--floor-write", files.m_strAdded, files.m_strFloorDir})
                    .m_dSeconds);
        }
        r.arrOpen.push_back(RunManager(files.m_strDir, r.nOpenPeak));
        r.arrOpenEmpty.push_back(RunManager(empty.m_strDir, r.nOpenEmptyPeak));
        r.arrLoad.push_back(RunLoad(files, r.nLoadPeak));
    }
    f.dList = Median(r.arrList);
    f.dCat = Median(r.arrCat);
    f.dHelp = Median(r.arrHelp);
    f.dShow = Median(r.arrShow);
    f.dAdd = Median(r.arrAdd);
    f.dWrite = Median(r.arrWrite);
    f.dOpen = Median(r.arrOpen);
    f.dOpenEmpty = Median(r.arrOpenEmpty);
    f.dLoad = Median(r.arrLoad);
    f.nListPeak = r.nListPeak;
    f.nShowPeak = r.nShowPeak;
    f.nOpenPeak = r.nOpenPeak;
    f.nOpenEmptyPeak = r.nOpenEmptyPeak;
    f.nLoadPeak = r.nLoadPeak;
    // The files of a size go before the next is made.
    fs::remove_all(files.m_strDir);
    fs::remove_all(files.m_strFloorDir);
    fs::remove(files.m_strPristine);
    fs::remove(files.m_strAdded);
    return f;
}

// ---------------------------------------------------------------------------------------------
// The table

struct CRow
{
    std::string m_strLabel;
    std::string m_strValue, m_strFloor;
    double m_dRatio = 0;
    double m_dGoal = 0; // 0: for information
};

std::string Ms(double dSeconds)
{
    char sz[32];
    snprintf(sz, sizeof sz, "%.1f ms", dSeconds * 1e3);
    return sz;
}

std::string MiB(double dBytes)
{
    char sz[32];
    snprintf(sz, sizeof sz, "%.1f MiB", dBytes / (1024.0 * 1024.0));
    return sz;
}

std::vector<CRow> Rows(const CSizeFigures& f)
{
    char szN[32];
    snprintf(szN, sizeof szN, "%d", f.n);
    const std::string strN = szN;
    std::vector<CRow> arrRows;
    if (f.bCommands)
    {
        const double dFloor = f.dCat + f.dHelp;
        arrRows.push_back({"list " + strN + ", time (cat + --help)", Ms(f.dList), Ms(dFloor),
                           f.dList / dFloor, 2});
        arrRows.push_back({"list " + strN + ", peak (the file)", MiB(f.nListPeak * 1024.0),
                           MiB(f.dFileBytes), f.nListPeak * 1024.0 / f.dFileBytes, 1.5});
        arrRows.push_back({"show " + strN + ", time (cat + --help)", Ms(f.dShow), Ms(dFloor),
                           f.dShow / dFloor, 2.5});
        arrRows.push_back({"show " + strN + ", peak (the file)", MiB(f.nShowPeak * 1024.0),
                           MiB(f.dFileBytes), f.nShowPeak * 1024.0 / f.dFileBytes, 1.5});
        arrRows.push_back({"add " + strN + ", time (list + synced write)", Ms(f.dAdd),
                           Ms(f.dList + f.dWrite), f.dAdd / (f.dList + f.dWrite), 1.5});
    }
    const double dOpen = f.dOpen - f.dOpenEmpty;
    arrRows.push_back({"manager " + strN + ", open - empty open (load)", Ms(dOpen), Ms(f.dLoad),
                       dOpen / f.dLoad, 1.5});
    arrRows.push_back({"manager " + strN + ", peak (the file)", MiB(f.nOpenPeak * 1024.0),
                       MiB(f.dFileBytes), f.nOpenPeak * 1024.0 / f.dFileBytes, 3});
    arrRows.push_back({"manager " + strN + ", peak - empty's (the file)",
                       MiB((f.nOpenPeak - f.nOpenEmptyPeak) * 1024.0), MiB(f.dFileBytes),
                       (f.nOpenPeak - f.nOpenEmptyPeak) * 1024.0 / f.dFileBytes, 0});
    arrRows.push_back({"load " + strN + " in a process, peak (the file)", MiB(f.nLoadPeak * 1024.0),
                       MiB(f.dFileBytes), f.nLoadPeak * 1024.0 / f.dFileBytes, 0});
    return arrRows;
}

void PrintFigures(const CSizeFigures& f)
{
    printf("%d stations, file %s: open %s, empty open %s", f.n, MiB(f.dFileBytes).c_str(),
           Ms(f.dOpen).c_str(), Ms(f.dOpenEmpty).c_str());
    if (f.bCommands)
        printf("; cat %s, --help %s, write %s", Ms(f.dCat).c_str(), Ms(f.dHelp).c_str(),
               Ms(f.dWrite).c_str());
    printf("\n");
    fflush(stdout);
}

bool PrintTable(const std::vector<CSizeFigures>& arrFigures)
{
    printf("\n%-46s %12s %12s %7s %6s  %s\n", "figure (floor)", "value", "floor", "ratio", "goal",
           "met");
    bool bMet = true;
    for (const CSizeFigures& f : arrFigures)
    {
        for (const CRow& row : Rows(f))
        {
            char szGoal[16] = "-";
            if (row.m_dGoal > 0)
                snprintf(szGoal, sizeof szGoal, "<= %.1f", row.m_dGoal);
            const char* pszMet = row.m_dGoal <= 0 ? "" : row.m_dRatio <= row.m_dGoal ? "yes" : "NO";
            bMet = bMet && (row.m_dGoal <= 0 || row.m_dRatio <= row.m_dGoal);
            printf("%-46s %12s %12s %6.2fx %6s  %s\n", row.m_strLabel.c_str(),
                   row.m_strValue.c_str(), row.m_strFloor.c_str(), row.m_dRatio, szGoal, pszMet);
        }
    }
    printf("goals: %s\n", bMet ? "all met" : "NOT all met");
    return bMet;
}

std::vector<int> ParseSizes(const char* psz)
{
    std::vector<int> arrSizes;
    while (*psz != '\0')
    {
        arrSizes.push_back(atoi(psz));
        psz += strcspn(psz, ",");
        psz += *psz == ',' ? 1 : 0;
    }
    return arrSizes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--make") == 0)
        return MakeRealisticStationFile(atoi(argv[2])) ? 0 : 1;
    if (argc == 2 && strcmp(argv[1], "--load") == 0)
        return TimeLoad();
    if (argc == 4 && strcmp(argv[1], "--floor-write") == 0)
        return FloorWrite(argv[2], argv[3]);
    std::vector<int> arrSizes = {10000, 100000, 1000000};
    int nRuns = 9;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (strcmp(argv[i], "--runs") == 0)
            nRuns = std::max(1, atoi(argv[i + 1]));
        else if (strcmp(argv[i], "--sizes") == 0)
            arrSizes = ParseSizes(argv[i + 1]);
    }
    Home();
    const CSizeFiles empty = MakeFiles(0);
    std::vector<CSizeFigures> arrFigures;
    for (int n : arrSizes)
    {
        arrFigures.push_back(
            Measure(n, n >= 1000000 ? std::max(1, (nRuns + 1) / 2) : nRuns, empty));
        PrintFigures(arrFigures.back());
    }
    printf("(this program's own peak, which no child's can be below: %s)\n",
           MiB(OwnPeakKiB() * 1024.0).c_str());
    PrintTable(arrFigures);
    return 0;
}
