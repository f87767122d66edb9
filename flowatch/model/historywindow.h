// Where on the time axis of a session's line chart each new sample goes, and
// which stretch of positions the chart shows. Samples are written as a ring
// into positions W..N-1; positions 0..W-1 repeat the last W positions of the
// ring, so that right after a wrap the window can show the newest sample next
// to its predecessors. Pure integer arithmetic.
#pragma once

class CHistoryWindow {
public:
    enum Mode { Follow, Home, Scrolled };

    // Capacity N and window width W; starts in Follow mode, not wrapped.
    void Setup(int n, int w);

    // Moves the write position for a new sample. The caller then writes the
    // sample at WritePos() and, when MirrorPos() >= 0, at MirrorPos() too.
    void Advance();

    void SelectHome();  // show the oldest samples
    void SelectEnd();   // follow the newest samples

    // Moves the window to the scroll-bar position q (range First()+1 .. N-1):
    // a position stands for where the window ends, counted around the ring
    // from the oldest sample, as ScrollPosition() gives it. The lowest
    // positions (no room for a whole window before them) select Home, the
    // newest sample's position and beyond select Follow.
    void ScrollTo(int q);
    // Moves the window by d positions around the ring (negative: towards the
    // older samples), from whichever mode it is in; it stops at Home and at
    // Follow.
    void ScrollBy(int d);

    int OldestPosition() const;
    // The scroll-bar position that stands for the current window.
    int ScrollPosition() const;

    int WritePos() const { return m_p; }
    int MirrorPos() const { return m_m; }
    int ViewStart() const { return m_s; }
    int ViewEnd() const { return m_e; }
    bool Wrapped() const { return m_wrapped; }
    Mode GetMode() const { return m_mode; }
    int Capacity() const { return m_n; }
    int Width() const { return m_w; }
    int First() const { return m_w - 1; }
    int Limit() const { return m_n - m_w - 1; }

private:
    void ApplyWindowRule();
    void Clamp();
    // The ring distance from the oldest sample to position x (a mirror
    // position counts as the ring position it repeats).
    int Distance(int x) const;
    // Puts the window's end at ring distance d from the oldest sample.
    void MoveEndTo(int d);

    int m_n = 0;
    int m_w = 0;
    int m_p = 0;
    int m_m = -1;
    int m_s = 0;
    int m_e = 0;
    Mode m_mode = Follow;
    bool m_wrapped = false;
};
