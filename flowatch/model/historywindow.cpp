#include "flowatch/model/historywindow.h"

void CHistoryWindow::Setup(int n, int w)
{
    m_n = n;
    m_w = w;
    m_mode = Follow;
    m_wrapped = false;
    m_p = First();
    m_s = First();
    m_e = 2 * w - 2;
    m_m = -1;
}

void CHistoryWindow::Advance()
{
    if (m_n <= 0 || m_w <= 0)
        return;
    const int first = First();
    const int limit = Limit();
    m_m = -1;
    if (m_p < limit) {
        ++m_p;
    } else if (m_p + 1 >= m_n) {
        m_p = first + 1;
        m_wrapped = true;
    } else {
        ++m_p;
        m_m = m_p - limit - 1;
    }
    if (m_mode == Scrolled) {
        // The window stays until the next write would overwrite its oldest point.
        const bool overwritten = m_p == m_s - 1 || (m_s < first && m_s == m_p - limit) ||
                                 (m_m >= 0 && m_s == m_m + 1);
        if (overwritten) {
            m_mode = Home;
            if (m_s >= limit)
                m_s -= limit;
            m_e = m_s + m_w - 1;
        }
        Clamp();
        return;
    }
    ApplyWindowRule();
}

void CHistoryWindow::ApplyWindowRule()
{
    const int first = First();
    if (m_mode == Follow) {
        m_e = m_p;
        if (!m_wrapped && m_e < first + m_w)
            m_e = first + m_w;
        m_s = m_e - m_w + 1;
    } else if (m_mode == Home) {
        // The mirror area holds the window only once the write position has a
        // mirror; at the limit itself it has none yet.
        if (m_m < 0) {
            if (!m_wrapped) {
                m_s = first + 1;
                m_e = first + m_w;
            } else {
                m_s = m_p + 1;
                m_e = m_p + m_w;
            }
        } else {
            m_s = m_m;
            m_e = m_m + m_w - 1;
        }
    }
    Clamp();
}

void CHistoryWindow::Clamp()
{
    // Keep the window inside the positions whatever the arithmetic gave.
    if (m_e > m_n - 1) {
        m_e = m_n - 1;
        m_s = m_e - m_w + 1;
    }
    if (m_s < 0) {
        m_s = 0;
        m_e = m_w - 1;
    }
}

void CHistoryWindow::SelectHome()
{
    m_mode = Home;
    ApplyWindowRule();
}

void CHistoryWindow::SelectEnd()
{
    m_mode = Follow;
    ApplyWindowRule();
}

int CHistoryWindow::OldestPosition() const
{
    const int first = First();
    if (!m_wrapped)
        return first + 1;
    if (m_p == first)
        return m_n - 1;
    if (m_p == m_n - 1)
        return first + 1;
    return m_p + 1;
}

int CHistoryWindow::ScrollPosition() const
{
    const int first = First();
    if (m_mode == Home)
        return first;
    if (m_mode == Follow)
        return m_wrapped ? m_n - 1 : m_p;
    // Scrolled: the bar position grows with the distance, around the ring,
    // from the oldest sample to the window's last point.
    int pos = first + 1 + Distance(m_e);
    if (pos > m_n - 1)
        pos = m_n - 1;
    return pos;
}

int CHistoryWindow::Distance(int x) const
{
    const int first = First();
    const int ring = m_n - first - 1;
    if (ring <= 0)
        return 0;
    if (x <= first)
        x += Limit() + 1;  // a mirror position stands for its ring position
    return ((x - OldestPosition()) % ring + ring) % ring;
}

void CHistoryWindow::MoveEndTo(int d)
{
    const int first = First();
    const int ring = m_n - first - 1;
    if (ring <= 0)
        return;
    // The newest sample ends the Follow window; a window ending a width
    // after the oldest one is the Home window.
    if (d >= Distance(m_p)) {
        SelectEnd();
        return;
    }
    if (d <= m_w - 1) {
        SelectHome();
        return;
    }
    int e = OldestPosition() + d;
    if (e > m_n - 1)
        e -= ring;
    // Right after the wrap the window's start lies in the mirror area, which
    // repeats the ring's last positions in front of its first.
    m_e = e;
    m_s = e - m_w + 1;
    m_mode = Scrolled;
    Clamp();
}

void CHistoryWindow::ScrollTo(int q)
{
    if (m_n <= 0 || m_w <= 0)
        return;
    MoveEndTo(q - (First() + 1));
}

void CHistoryWindow::ScrollBy(int d)
{
    if (m_n <= 0 || m_w <= 0)
        return;
    int at = Distance(m_e);
    if (m_mode == Home)
        at = m_w - 1;
    else if (m_mode == Follow)
        at = Distance(m_p);
    MoveEndTo(at + d);
}
