// A progress bar on a terminal, shown only once a run has taken long enough to want one.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

class CProgressBar
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Draws on pFile only when bTerminal; nothing is drawn before the delay has passed.
    CProgressBar(FILE* pFile, size_t nTotal, bool bTerminal,
                 std::chrono::milliseconds delay = std::chrono::seconds(1),
                 Clock clock = std::chrono::steady_clock::now);
    // Takes the bar away again, leaving the line empty.
    ~CProgressBar();
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    void Update(size_t nDone);
    // Takes the bar off the line, so that what follows starts on an empty one.
    void Clear();

    // The bar's line for nDone of nTotal, without the return before it.
    static std::string Render(size_t nDone, size_t nTotal);

private:
    FILE* m_pFile;
    size_t m_nTotal;
    bool m_bTerminal;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::milliseconds m_delay;
    Clock m_clock;
    bool m_bShown = false;
    std::string m_strLast;
};
