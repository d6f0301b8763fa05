// A private home for a whole benchmark run, so that no benchmark touches the user's stations:
// a temporary directory, removed when the program ends, that holds the host's directory
// ($ZARVO_HOME) and the data directory where the protection key is made ($XDG_DATA_HOME).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

struct BenchHome
{
    BenchHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        setenv("ZARVO_HOME", (root + "/zarvo").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    }
    ~BenchHome() { std::filesystem::remove_all(root); }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    std::string StationFile() const { return root + "/zarvo/ftpstation.dat"; }

    std::string root;
};

// The run's one home, made at the first call.
inline BenchHome& Home()
{
    static BenchHome home;
    return home;
}
