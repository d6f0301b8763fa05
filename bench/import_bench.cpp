// corvane-host import and export of FileZilla sites, timed as whole processes the way a user
// runs them, each beside its floor in the same run:
//
//   import N sites    against  parsing the same file with pugixml (a process of its own)
//                              + one corvane-host add into a station file of the N stations
//   export N stations against  one corvane-host show on that file (a whole load)
//
// Goals: import at most 2x its floor, export at most 3x, and the time per site flat within
// 1.5x from 1,000 to 100,000. Every figure is the median of a few runs.
//
//   bin/import_bench [--sizes 1000,10000,100000] [--runs N]
#include "BenchHome.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

std::string OwnPath()
{
    return fs::read_symlink("/proc/self/exe").string();
}

std::string HostPath()
{
    return (fs::path(OwnPath()).parent_path() / "corvane-host").string();
}

// Realistic sites: names of 8 to 30 bytes in ten folders, addresses, users, passwords in the
// client's base64, comments on every third site, a few ports other than 21.
std::string MakeFileZilla(int n)
{
    static const char kBase64[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto base64 = [](const std::string& str)
    {
        std::string out;
        for (size_t i = 0; i < str.size(); i += 3)
        {
            const unsigned n0 = static_cast<unsigned char>(str[i]);
            const unsigned n1 = i + 1 < str.size() ? static_cast<unsigned char>(str[i + 1]) : 0;
            const unsigned n2 = i + 2 < str.size() ? static_cast<unsigned char>(str[i + 2]) : 0;
            const unsigned v = n0 << 16 | n1 << 8 | n2;
            out += kBase64[v >> 18 & 63];
            out += kBase64[v >> 12 & 63];
            out += i + 1 < str.size() ? kBase64[v >> 6 & 63] : '=';
            out += i + 2 < str.size() ? kBase64[v & 63] : '=';
        }
        return out;
    };
    std::string strText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<FileZilla3 version=\"3.66.4\" platform=\"*nix\">\n<Servers>\n";
    for (int nFolder = 0; nFolder < 10; ++nFolder)
    {
        strText += "<Folder expanded=\"1\">Clients " + std::to_string(nFolder) + "\n";
        for (int i = nFolder; i < n; i += 10)
        {
            const std::string strI = std::to_string(i);
            const std::string strName =
                "site-" + strI + std::string(static_cast<size_t>(i * 7 % 22), 'x');
            strText += "<Server><Host>ftp" + strI + ".example" + std::to_string(i % 97) +
                       ".com</Host><Port>" + (i % 9 == 0 ? "2121" : "21") +
                       "</Port><Protocol>0</Protocol><Type>0</Type><User>user" + strI +
                       "</User><Pass encoding=\"base64\">" + base64("secret-" + strI) +
                       "</Pass><Logontype>1</Logontype><PasvMode>MODE_DEFAULT</PasvMode>"
                       "<EncodingType>Auto</EncodingType><BypassProxy>0</BypassProxy><Name>" +
                       strName + "</Name><Comments>" +
                       (i % 3 == 0 ? "kept for the " + strI + " job" : std::string()) +
                       "</Comments><SyncBrowsing>0</SyncBrowsing>"
                       "<DirectoryComparison>0</DirectoryComparison></Server>\n";
        }
        strText += "</Folder>\n";
    }
    return strText + "</Servers>\n</FileZilla3>\n";
}

// Runs the program to its end with standard output and error going nowhere; seconds, or a
// negative number when it failed.
double Run(const std::vector<std::string>& arrArgs)
{
    std::vector<char*> argv;
    for (const std::string& str : arrArgs)
        argv.push_back(const_cast<char*>(str.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int nError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nError != 0)
        return -1;
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 ? dSeconds : -1;
}

double Median(std::vector<double> arr)
{
    std::sort(arr.begin(), arr.end());
    return arr[arr.size() / 2];
}

struct CFigures
{
    int n = 0;
    double dImport = 0, dParse = 0, dAdd = 0, dExport = 0, dShow = 0;
};

CFigures Measure(int n, int nRuns)
{
    CFigures f;
    f.n = n;
    const std::string strSource = Home().root + "/sites-" + std::to_string(n) + ".xml";
    std::ofstream(strSource) << MakeFileZilla(n);
    const std::string strHost = HostPath();
    const std::string strStations = Home().StationFile();
    const std::string strFull = Home().root + "/full-" + std::to_string(n) + ".dat";
    std::vector<double> arrImport, arrParse, arrAdd, arrExport, arrShow;
    for (int nRun = 0; nRun < nRuns; ++nRun)
    {
        fs::remove(strStations);
        arrImport.push_back(Run({strHost, "import", "filezilla", strSource}));
        if (nRun == 0)
            fs::copy_file(strStations, strFull, fs::copy_options::overwrite_existing);
        arrParse.push_back(Run({OwnPath(), "--parse", strSource}));

        fs::copy_file(strFull, strStations, fs::copy_options::overwrite_existing);
        arrAdd.push_back(Run({strHost, "add", "one-more", "--ip", "one.example"}));

        fs::copy_file(strFull, strStations, fs::copy_options::overwrite_existing);
        const std::string strOut = Home().root + "/exported.xml";
        arrExport.push_back(
            Run({strHost, "export", "filezilla", strOut, "--force", "--with-passwords"}));
        arrShow.push_back(
            Run({strHost, "show", "Clients 5/site-5" + std::string(5 * 7 % 22, 'x')}));
    }
    for (const std::vector<double>* p : {&arrImport, &arrParse, &arrAdd, &arrExport, &arrShow})
        if (std::any_of(p->begin(), p->end(), [](double d) { return d < 0; }))
        {
            fprintf(stderr, "import_bench: a run failed at %d sites\n", n);
            exit(1);
        }
    f.dImport = Median(arrImport);
    f.dParse = Median(arrParse);
    f.dAdd = Median(arrAdd);
    f.dExport = Median(arrExport);
    f.dShow = Median(arrShow);
    return f;
}

int ParseOnly(const char* pszPath)
{
    pugi::xml_document doc;
    return doc.load_file(pszPath) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--parse") == 0)
        return ParseOnly(argv[2]);
    std::vector<int> arrSizes = {1000, 10000, 100000};
    int nRuns = 5;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (strcmp(argv[i], "--runs") == 0)
            nRuns = std::max(1, atoi(argv[i + 1]));
        else if (strcmp(argv[i], "--sizes") == 0)
        {
            arrSizes.clear();
            for (const char* p = argv[i + 1]; *p != '\0';)
            {
                arrSizes.push_back(atoi(p));
                p += strcspn(p, ",");
                p += *p == ',' ? 1 : 0;
            }
        }
    }

    std::vector<CFigures> arrFigures;
    printf("%9s %10s %10s %10s %7s %10s %10s %7s %12s\n", "sites", "import", "parse", "add",
           "ratio", "export", "show", "ratio", "import/site");
    for (int n : arrSizes)
    {
        const CFigures f = Measure(n, n >= 100000 ? std::max(1, nRuns / 2) : nRuns);
        arrFigures.push_back(f);
        printf("%9d %9.3fs %9.3fs %9.3fs %6.2fx %9.3fs %9.3fs %6.2fx %10.2fus\n", f.n, f.dImport,
               f.dParse, f.dAdd, f.dImport / (f.dParse + f.dAdd), f.dExport, f.dShow,
               f.dExport / f.dShow, f.dImport / f.n * 1e6);
        fflush(stdout);
    }
    bool bMet = true;
    for (const CFigures& f : arrFigures)
        bMet = bMet && f.dImport <= 2 * (f.dParse + f.dAdd) && f.dExport <= 3 * f.dShow;
    if (arrFigures.size() > 1)
    {
        const CFigures& a = arrFigures.front();
        const CFigures& b = arrFigures.back();
        const double dImportFlat = (b.dImport / b.n) / (a.dImport / a.n);
        const double dExportFlat = (b.dExport / b.n) / (a.dExport / a.n);
        printf("per site from %d to %d: import %.2fx, export %.2fx\n", a.n, b.n, dImportFlat,
               dExportFlat);
        bMet = bMet && dImportFlat <= 1.5 && dExportFlat <= 1.5;
    }
    printf("goals (import <= 2x, export <= 3x, per site within 1.5x): %s\n",
           bMet ? "met" : "NOT met");
    return 0;
}
