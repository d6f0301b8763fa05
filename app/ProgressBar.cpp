#include "ProgressBar.h"

namespace
{

constexpr size_t kBarWidth = 30;

} // namespace

CProgressBar::CProgressBar(FILE* pFile, size_t nTotal, bool bTerminal,
                           std::chrono::milliseconds delay, Clock clock)
    : m_pFile(pFile), m_nTotal(nTotal), m_bTerminal(bTerminal), m_start(clock()), m_delay(delay),
      m_clock(std::move(clock))
{
}

CProgressBar::~CProgressBar()
{
    Clear();
}

std::string CProgressBar::Render(size_t nDone, size_t nTotal)
{
    const size_t nFilled = nTotal == 0 ? kBarWidth : kBarWidth * std::min(nDone, nTotal) / nTotal;
    return "[" + std::string(nFilled, '#') + std::string(kBarWidth - nFilled, ' ') + "] " +
           std::to_string(nDone) + "/" + std::to_string(nTotal);
}

void CProgressBar::Update(size_t nDone)
{
    if (!m_bTerminal || (!m_bShown && m_clock() - m_start < m_delay))
        return;
    std::string strLine = Render(nDone, m_nTotal);
    if (m_bShown && strLine == m_strLast)
        return;
    fputs(("\r" + strLine).c_str(), m_pFile);
    fflush(m_pFile);
    m_bShown = true;
    m_strLast = std::move(strLine);
}

void CProgressBar::Clear()
{
    if (!m_bShown)
        return;
    // Back to the start of the line and erase it to its end.
    fputs("\r\x1b[K", m_pFile);
    fflush(m_pFile);
    m_bShown = false;
}
