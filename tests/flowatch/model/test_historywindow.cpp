#include "flowatch/model/historywindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CHistoryWindow Session(int advances)
{
    CHistoryWindow h;
    h.Setup(900, 16);
    for (int i = 0; i < advances; ++i)
        h.Advance();
    return h;
}

TEST(HistoryWindow, FollowWindowAndWritePositionsAcrossTheWrap)
{
    struct Row {
        int advances, p, m, s, e;
        bool wrapped;
    };
    const Row rows[] = {
        {0, 15, -1, 15, 30, false},
        {1, 16, -1, 16, 31, false},
        {16, 31, -1, 16, 31, false},
        {17, 32, -1, 17, 32, false},
        {868, 883, -1, 868, 883, false},
        {869, 884, 0, 869, 884, false},
        {870, 885, 1, 870, 885, false},  // the write at 885 is mirrored at 1
        {884, 899, 15, 884, 899, false},
        {885, 16, -1, 1, 16, true},
        {886, 17, -1, 2, 17, true},
        {885 + 884, 16, -1, 1, 16, true},  // a second lap behaves like the first
    };
    for (const Row &r : rows) {
        CHistoryWindow h = Session(r.advances);
        EXPECT_EQ(h.WritePos(), r.p) << r.advances;
        EXPECT_EQ(h.MirrorPos(), r.m) << r.advances;
        EXPECT_EQ(h.ViewStart(), r.s) << r.advances;
        EXPECT_EQ(h.ViewEnd(), r.e) << r.advances;
        EXPECT_EQ(h.Wrapped(), r.wrapped) << r.advances;
    }
}

TEST(HistoryWindow, EveryPositionStaysInsideTheRingOverTwoLaps)
{
    CHistoryWindow h = Session(0);
    for (int i = 0; i < 2000; ++i) {
        h.Advance();
        ASSERT_GE(h.WritePos(), 16);
        ASSERT_LE(h.WritePos(), 899);
        ASSERT_GE(h.ViewStart(), 0);
        ASSERT_LE(h.ViewEnd(), 899);
        ASSERT_EQ(h.ViewEnd() - h.ViewStart(), 15);
        if (h.MirrorPos() >= 0) {
            ASSERT_EQ(h.MirrorPos() + 884, h.WritePos());
        }
    }
}

TEST(HistoryWindow, HomeStaysAtTheOldestSamples)
{
    CHistoryWindow h = Session(100);
    h.SelectHome();
    EXPECT_EQ(h.ViewStart(), 16);
    EXPECT_EQ(h.ViewEnd(), 31);
    EXPECT_EQ(h.ScrollPosition(), 15);
    for (int i = 0; i < 767; ++i)  // p reaches 882
        h.Advance();
    EXPECT_EQ(h.WritePos(), 882);
    EXPECT_EQ(h.ViewStart(), 16);
    EXPECT_EQ(h.ViewEnd(), 31);
    h.Advance();  // p at the limit itself, which has no mirror yet
    EXPECT_EQ(h.WritePos(), 883);
    EXPECT_EQ(h.ViewStart(), 16);
    EXPECT_EQ(h.ViewEnd(), 31);
    for (int p = 884; p <= 899; ++p) {
        h.Advance();
        EXPECT_EQ(h.ViewStart(), h.MirrorPos()) << p;
        EXPECT_EQ(h.ViewEnd(), h.MirrorPos() + 15) << p;
    }
    h.Advance();  // wrapped: the oldest now follow the write position
    EXPECT_EQ(h.WritePos(), 16);
    EXPECT_EQ(h.ViewStart(), 17);
    EXPECT_EQ(h.ViewEnd(), 32);
}

TEST(HistoryWindow, OldestPosition)
{
    EXPECT_EQ(Session(5).OldestPosition(), 16);
    EXPECT_EQ(Session(885).OldestPosition(), 17);          // p = 16
    EXPECT_EQ(Session(885 + 883).OldestPosition(), 16);    // p = 899
    EXPECT_EQ(Session(885 + 100).OldestPosition(), 117);   // p = 116
}

TEST(HistoryWindow, ScrollingBeforeTheWrap)
{
    CHistoryWindow h = Session(200);  // p = 215
    EXPECT_EQ(h.ScrollPosition(), 215);
    h.ScrollTo(100);
    EXPECT_EQ(h.GetMode(), CHistoryWindow::Scrolled);
    EXPECT_EQ(h.ViewEnd(), 100);
    EXPECT_EQ(h.ViewStart(), 85);
    EXPECT_EQ(h.ScrollPosition(), 100);
    // The window stays while samples arrive.
    h.Advance();
    EXPECT_EQ(h.ViewEnd(), 100);
    // Near the newest sample the window ends where the box was put...
    h.ScrollTo(210);
    EXPECT_EQ(h.GetMode(), CHistoryWindow::Scrolled);
    EXPECT_EQ(h.ViewEnd(), 210);
    EXPECT_EQ(h.ScrollPosition(), 210);
    // ...and at the newest sample it follows again.
    h.ScrollTo(h.WritePos());
    EXPECT_EQ(h.GetMode(), CHistoryWindow::Follow);
    EXPECT_EQ(h.ViewEnd(), h.WritePos());
    // To the lowest bar position: Home.
    h.ScrollTo(100);
    h.ScrollTo(16);
    EXPECT_EQ(h.GetMode(), CHistoryWindow::Home);
    EXPECT_EQ(h.ViewStart(), 16);
}

TEST(HistoryWindow, EndAfterScrolledShowsTheNewestAgain)
{
    CHistoryWindow h = Session(300);
    h.ScrollTo(120);
    ASSERT_EQ(h.GetMode(), CHistoryWindow::Scrolled);
    h.SelectEnd();
    EXPECT_EQ(h.ViewEnd(), h.WritePos());
    EXPECT_EQ(h.ViewStart(), h.WritePos() - 15);
    EXPECT_EQ(h.ScrollPosition(), h.WritePos());
}

TEST(HistoryWindow, ScrolledWindowAboutToBeOverwrittenTurnsHome)
{
    CHistoryWindow h = Session(885 + 200);  // wrapped, p = 216
    h.ScrollTo(h.ScrollPosition() - 300);   // a stretch of older samples
    ASSERT_EQ(h.GetMode(), CHistoryWindow::Scrolled);
    int guard = 0;
    while (h.GetMode() == CHistoryWindow::Scrolled && guard++ < 2000) {
        const int s = h.ViewStart();
        h.Advance();
        if (h.GetMode() == CHistoryWindow::Scrolled) {
            ASSERT_EQ(h.ViewStart(), s);  // stays put until the ring reaches it
        }
    }
    EXPECT_EQ(h.GetMode(), CHistoryWindow::Home);
    EXPECT_LT(guard, 900);
    EXPECT_GE(h.ViewStart(), 0);
    EXPECT_LE(h.ViewEnd(), 899);
}

TEST(HistoryWindow, ScrolledStartJustAfterTheWriteTurnsHomeOnTheNextSample)
{
    CHistoryWindow h = Session(885 + 200);  // p = 216
    // Scroll left so the window starts at p + 2 (one after the oldest sample,
    // p + 1): one more sample makes s = p + 1.
    const int p = h.WritePos();
    h.ScrollTo(h.First() + 1 + 16);
    ASSERT_EQ(h.GetMode(), CHistoryWindow::Scrolled);
    ASSERT_EQ(h.ViewStart(), p + 2);
    h.Advance();
    EXPECT_EQ(h.GetMode(), CHistoryWindow::Home);
}

TEST(HistoryWindow, WrappedScrollsStayInRange)
{
    for (int lap : {885, 885 + 400, 885 + 870}) {
        CHistoryWindow h = Session(lap);
        for (int q : {16, 17, 100, 450, 883, 884, 890, 899, 500, 16}) {
            h.ScrollTo(q);
            ASSERT_GE(h.ViewStart(), 0) << lap << " " << q;
            ASSERT_LE(h.ViewEnd(), 899) << lap << " " << q;
            ASSERT_EQ(h.ViewEnd() - h.ViewStart(), 15);
            const int pos = h.ScrollPosition();
            ASSERT_GE(pos, 15);
            ASSERT_LE(pos, 899);
        }
    }
}

// A line or a page moves the window by its positions from whichever mode it
// is in: from the live view too, across the wrap into the mirror area, and
// it stops at Home and at Follow.
TEST(HistoryWindow, ScrollByMovesTheWindowByItsPositions)
{
    struct Row {
        const char *what;
        int advances;
        bool home;  // start from Home, else from Follow
        std::vector<int> moves;
        int s, e;
        CHistoryWindow::Mode mode;
    };
    const Row rows[] = {
        {"one back from the live view", 200, false, {-1}, 199, 214, CHistoryWindow::Scrolled},
        {"ten back one at a time", 200, false, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 190, 205,
         CHistoryWindow::Scrolled},
        {"back and forth", 200, false, {-16, 1, -1, 15}, 199, 214, CHistoryWindow::Scrolled},
        {"forward to the newest follows", 200, false, {-3, 1, 1, 1}, 200, 215, CHistoryWindow::Follow},
        {"past the newest follows", 200, false, {-3, 16}, 200, 215, CHistoryWindow::Follow},
        {"one on from Home", 200, true, {1}, 17, 32, CHistoryWindow::Scrolled},
        {"back to the oldest is Home", 200, true, {5, -3, -2}, 16, 31, CHistoryWindow::Home},
        {"past the oldest is Home", 200, false, {-500}, 16, 31, CHistoryWindow::Home},
        {"one back from the live view, wrapped", 885 + 84, false, {-1}, 84, 99, CHistoryWindow::Scrolled},
        // p = 100 wrapped, the oldest at 101: the window ending at 20 starts
        // in the mirror area, at 5 (the sample written at 889).
        {"into the mirror area", 885 + 84, false, {-80}, 5, 20, CHistoryWindow::Scrolled},
        {"out of the mirror area", 885 + 84, false, {-80, 11}, 16, 31, CHistoryWindow::Scrolled},
        {"one on from Home, wrapped", 885 + 84, true, {1}, 102, 117, CHistoryWindow::Scrolled},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        CHistoryWindow h = Session(r.advances);
        if (r.home)
            h.SelectHome();
        for (int d : r.moves)
            h.ScrollBy(d);
        EXPECT_EQ(h.GetMode(), r.mode);
        EXPECT_EQ(h.ViewStart(), r.s);
        EXPECT_EQ(h.ViewEnd(), r.e);
        if (r.mode == CHistoryWindow::Scrolled) {
            // The box stands where the window ends; put there, it shows the same window.
            CHistoryWindow again = h;
            again.ScrollTo(h.ScrollPosition());
            EXPECT_EQ(again.ViewStart(), r.s);
            EXPECT_EQ(again.ViewEnd(), r.e);
        }
    }
}

}  // namespace
