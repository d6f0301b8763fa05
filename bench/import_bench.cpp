// corvane-host import and export of FileZilla sites, timed as whole processes the way a user
// runs them, each beside a floor outside the project, run as a process of its own in the same
// run:
//
//   import N sites    against  pugixml parsing the same file, libsodium sealing N passwords,
//                              then the bytes of the station file the import made written
//                              aside, synced and renamed over
//   export N stations against  the station file's bytes read, libsodium opening N sealed
//                              passwords of the same size, then as many bytes as the export
//                              wrote written aside, synced and renamed over
//
// Goals: import at most 2x its floor, export at most 3x, the time per site flat within 1.5x
// from 1,000 to 100,000, and the import's peak memory, above the host's own start-up, at most
// 10x its source. For reference it
// prints the ratios against the project's own commands that the goals were first set with
// (one add into the N stations, one show). Every figure is the median of a few runs.
//
//   bin/import_bench [--sizes 1000,10000,100000] [--runs N]
#include "BenchHome.h"
#include "ChildProcess.h"
#include "Floor.h"

#include <pugixml.hpp>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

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

// The same sites as a netrc: a machine, login and password a line, as users keep them.
std::string MakeNetrc(int n)
{
    std::string strText;
    for (int i = 0; i < n; ++i)
    {
        const std::string strI = std::to_string(i);
        strText += "machine ftp" + strI + ".example" + std::to_string(i % 97) + ".com login user" +
                   strI + " password secret-" + strI + "\n";
    }
    return strText;
}

// The program run to its end with nothing to read and its output going nowhere: seconds, or a
// negative number when it failed.
double Run(const std::vector<std::string>& arrArgs)
{
    const CChildRun run = SpawnAndWait(arrArgs, true);
    return run.m_bOk ? run.m_dSeconds : -1;
}

constexpr const char kPeak[] = "--peak";

// The program's peak resident memory in KiB, 0 when it failed. A child's peak starts from that
// of the process that spawned it, so a small copy of this program, fresh from exec, spawns it
// and leaves the figure in a file.
long PeakKiB(const std::vector<std::string>& arrArgs)
{
    const std::string strFile = Home().root + "/peak";
    std::vector<std::string> arrCopy = {OwnPath(), kPeak, strFile};
    arrCopy.insert(arrCopy.end(), arrArgs.begin(), arrArgs.end());
    if (!SpawnAndWait(arrCopy, true).m_bOk)
        return 0;
    return atol(ReadBytes(strFile).c_str());
}

// The small copy's part.
int ReportPeak(int argc, char** argv)
{
    const CChildRun run = SpawnAndWait(std::vector<std::string>(argv + 3, argv + argc), true);
    if (!run.m_bOk)
        return 1;
    std::ofstream(argv[2]) << run.m_nPeakKiB;
    return 0;
}

double Median(std::vector<double> arr)
{
    std::sort(arr.begin(), arr.end());
    return arr[arr.size() / 2];
}

struct CFigures
{
    int n = 0;
    double dImport = 0, dImportFloor = 0, dExport = 0, dExportFloor = 0;
    // The goals' first yardsticks, the project's own commands.
    double dAdd = 0, dShow = 0, dParse = 0;
    double dPeakToSource = 0;
    double dNetrcPeakToSource = 0;
    double dNetrcAboveOne = 0;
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
    const std::string strOut = Home().root + "/exported.xml";
    std::vector<double> arrImport, arrImportFloor, arrExport, arrExportFloor, arrAdd, arrShow,
        arrParse;
    // The host's own start-up: the same import of a file with no sites.
    const std::string strNone = Home().root + "/no-sites.xml";
    std::ofstream(strNone) << MakeFileZilla(0);
    fs::remove(strStations);
    const long nStartKiB = PeakKiB({strHost, "import", "filezilla", strNone});
    fs::remove(strStations);
    const long nPeakKiB = PeakKiB({strHost, "import", "filezilla", strSource});
    const std::string strNetrc = Home().root + "/netrc-" + std::to_string(n);
    std::ofstream(strNetrc) << MakeNetrc(n);
    fs::remove(strStations);
    const long nNetrcPeakKiB = PeakKiB({strHost, "import", "netrc", strNetrc});
    // Beside it, for reference: above the import of one site, which pages in the code that
    // every import that writes runs (the kernel maps code in runs of pages around each fault).
    const std::string strOneNetrc = Home().root + "/netrc-one";
    std::ofstream(strOneNetrc) << MakeNetrc(1);
    fs::remove(strStations);
    const long nOneKiB = PeakKiB({strHost, "import", "netrc", strOneNetrc});
    for (int nRun = 0; nRun < nRuns; ++nRun)
    {
        fs::remove(strStations);
        arrImport.push_back(Run({strHost, "import", "filezilla", strSource}));
        if (nRun == 0)
            fs::copy_file(strStations, strFull, fs::copy_options::overwrite_existing);
        arrImportFloor.push_back(
            Run({OwnPath(), "--floor-import", strSource, strFull, std::to_string(n)}));
        arrParse.push_back(Run({OwnPath(), "--parse", strSource}));

        fs::copy_file(strFull, strStations, fs::copy_options::overwrite_existing);
        arrAdd.push_back(Run({strHost, "add", "one-more", "--ip", "one.example"}));

        fs::copy_file(strFull, strStations, fs::copy_options::overwrite_existing);
        arrExport.push_back(
            Run({strHost, "export", "filezilla", strOut, "--force", "--with-passwords"}));
        arrExportFloor.push_back(Run({OwnPath(), "--floor-export", strFull, std::to_string(n),
                                      std::to_string(fs::file_size(strOut))}));
        arrShow.push_back(
            Run({strHost, "show", "Clients 5/site-5" + std::string(5 * 7 % 22, 'x')}));
    }
    for (const std::vector<double>* p :
         {&arrImport, &arrImportFloor, &arrParse, &arrAdd, &arrExport, &arrExportFloor, &arrShow})
        if (std::any_of(p->begin(), p->end(), [](double d) { return d < 0; }))
        {
            fprintf(stderr, "import_bench: a run failed at %d sites\n", n);
            exit(1);
        }
    f.dImport = Median(arrImport);
    f.dImportFloor = Median(arrImportFloor);
    f.dParse = Median(arrParse);
    f.dAdd = Median(arrAdd);
    f.dExport = Median(arrExport);
    f.dExportFloor = Median(arrExportFloor);
    f.dShow = Median(arrShow);
    f.dPeakToSource = static_cast<double>(nPeakKiB - nStartKiB) * 1024 /
                      static_cast<double>(fs::file_size(strSource));
    f.dNetrcPeakToSource = static_cast<double>(nNetrcPeakKiB - nStartKiB) * 1024 /
                           static_cast<double>(fs::file_size(strNetrc));
    f.dNetrcAboveOne = static_cast<double>(nNetrcPeakKiB - nOneKiB) * 1024 /
                       static_cast<double>(fs::file_size(strNetrc) - fs::file_size(strOneNetrc));
    return f;
}

int ParseOnly(const char* pszPath)
{
    pugi::xml_document doc;
    return doc.load_file(pszPath) ? 0 : 1;
}

// A password as the station file seals it: XChaCha20-Poly1305 with a key of the user's.
struct CSealing
{
    CSealing()
    {
        crypto_aead_xchacha20poly1305_ietf_keygen(key);
        randombytes_buf(nonce, sizeof nonce);
    }
    static constexpr unsigned char kClear[] = "secret-12345";
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
    unsigned char sealed[sizeof kClear + crypto_aead_xchacha20poly1305_ietf_ABYTES];
    unsigned long long nSealed = 0;

    void Seal()
    {
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed, &nSealed, kClear, sizeof kClear, nullptr,
                                                   0, nullptr, nonce, key);
    }
    bool Open()
    {
        unsigned char opened[sizeof kClear];
        return crypto_aead_xchacha20poly1305_ietf_decrypt(opened, nullptr, nullptr, sealed, nSealed,
                                                          nullptr, 0, nonce, key) == 0;
    }
};

// The import's floor: the source parsed, N passwords sealed, and the station file it makes
// written safely.
int FloorImport(const char* pszSource, const char* pszStations, int nPasswords)
{
    pugi::xml_document doc;
    if (sodium_init() < 0 || !doc.load_file(pszSource))
        return 1;
    CSealing sealing;
    for (int i = 0; i < nPasswords; ++i)
        sealing.Seal();
    return WriteAsideAndRename(Home().root, ReadBytes(pszStations)) ? 0 : 1;
}

// The export's floor: the station file read, N passwords opened, the output written safely.
int FloorExport(const char* pszStations, int nPasswords, size_t nOutBytes)
{
    if (sodium_init() < 0 || ReadBytes(pszStations).empty())
        return 1;
    CSealing sealing;
    sealing.Seal();
    for (int i = 0; i < nPasswords; ++i)
        if (!sealing.Open())
            return 1;
    return WriteAsideAndRename(Home().root, std::string(nOutBytes, 'x')) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && strcmp(argv[1], kPeak) == 0)
        return ReportPeak(argc, argv);
    if (argc == 3 && strcmp(argv[1], "--parse") == 0)
        return ParseOnly(argv[2]);
    if (argc == 5 && strcmp(argv[1], "--floor-import") == 0)
        return FloorImport(argv[2], argv[3], atoi(argv[4]));
    if (argc == 5 && strcmp(argv[1], "--floor-export") == 0)
        return FloorExport(argv[2], atoi(argv[3]), strtoull(argv[4], nullptr, 10));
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
    // memory: the FileZilla import's peak above start-up over its source; netrc: the same for
    // the same sites as a netrc; >1 site: the netrc's above the import of one site, for
    // reference.
    printf("%8s %9s %9s %6s %9s %9s %6s %7s %7s %10s | %6s %6s %8s\n", "sites", "import", "floor",
           "ratio", "export", "floor", "ratio", "memory", "netrc", "import/site", "vs add",
           "vs show", ">1 site");
    for (int n : arrSizes)
    {
        const CFigures f = Measure(n, n >= 100000 ? std::max(1, nRuns / 2) : nRuns);
        arrFigures.push_back(f);
        printf("%8d %8.3fs %8.3fs %5.2fx %8.3fs %8.3fs %5.2fx %6.1fx %6.1fx %8.2fus | %5.2fx "
               "%5.2fx %7.1fx\n",
               f.n, f.dImport, f.dImportFloor, f.dImport / f.dImportFloor, f.dExport,
               f.dExportFloor, f.dExport / f.dExportFloor, f.dPeakToSource, f.dNetrcPeakToSource,
               f.dImport / f.n * 1e6, f.dImport / (f.dParse + f.dAdd), f.dExport / f.dShow,
               f.dNetrcAboveOne);
        fflush(stdout);
    }
    bool bMet = true;
    for (const CFigures& f : arrFigures)
        bMet = bMet && f.dImport <= 2 * f.dImportFloor && f.dExport <= 3 * f.dExportFloor &&
               f.dPeakToSource <= 10 && f.dNetrcPeakToSource <= 10;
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
    printf("goals (import <= 2x, export <= 3x, memory <= 10x the source, per site within 1.5x): "
           "%s\n",
           bMet ? "met" : "NOT met");
    return 0;
}
