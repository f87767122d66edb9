/*
 * Checks the numbering behind the charts and two helper functions for a session's setup. The chart
 * set index hands out numbers to names and addresses and keeps them through rebuilds, while the
 * connection index maps ids to series in order of arrival. Both answer -1 for what they do not
 * hold and when they are full. The setup tests are tables of inputs and expected results for the
 * file name and the top of the Y axis.
 */
#include "flowatch/model/chartsetindex.h"
#include "flowatch/model/connectionindex.h"
#include "flowatch/model/sessionsetup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ChartSetIndex, NumbersAreLowestFreeAndKeptAcrossRebuilds)
{
    CChartSetIndex idx;
    idx.BeginRebuild();
    EXPECT_EQ(0, idx.UseName("http"));
    EXPECT_EQ(1, idx.UseName("ftp"));
    // With false the key still takes a number, but it is left out of EntityCount.
    EXPECT_EQ(2, idx.UseName("aggregate", false));
    EXPECT_EQ(2, idx.EntityCount());
    // The two entities swap places: each keeps its number, so its colour.
    idx.BeginRebuild();
    EXPECT_EQ(1, idx.UseName("ftp"));
    EXPECT_EQ(0, idx.UseName("http"));
    // smtp gets 3 and not 2, because "aggregate" keeps its number though this rebuild has not used
    // it. The count did restart: ftp, http and smtp make 3.
    EXPECT_EQ(3, idx.UseName("smtp"));
    EXPECT_EQ(3, idx.EntityCount());
    EXPECT_EQ(-1, idx.NumberOfName("telnet"));
    // Addresses have their own keys; -1 is the aggregate of address criteria.
    EXPECT_EQ(4, idx.UseAddress(0x0a000001u));
    EXPECT_EQ(5, idx.UseAddress(0xffffffffu, false));
    EXPECT_EQ(4, idx.NumberOfAddress(0x0a000001u));
    EXPECT_EQ(-1, idx.NumberOfAddress(0x0a000002u));
}

TEST(ChartSetIndex, KeysPastTheHundredthGetNoNumber)
{
    CChartSetIndex idx;
    idx.BeginRebuild();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(i, idx.UseName(("s" + std::to_string(i)).c_str()));
    EXPECT_EQ(-1, idx.UseName("s100"));
    EXPECT_EQ(-1, idx.UseAddress(7));
    EXPECT_EQ(-1, idx.NumberOfName("s100"));
    EXPECT_EQ(42, idx.UseName("s42"));  // known keys still answer
    // 100 from the loop, then s100, the address 7 and the repeated s42.
    EXPECT_EQ(103, idx.EntityCount());  // every counted use, numbered or not
}

TEST(ConnectionIndex, SeriesInOrderOfFirstSightUpTo450)
{
    CConnectionIndex idx;
    EXPECT_EQ(-1, idx.Find(5));
    EXPECT_EQ(0, idx.Add(5, 0, "telnet", 3));
    EXPECT_EQ(1, idx.Add(5 + 1024, 0x0a000001u, nullptr, 4));  // same bucket
    EXPECT_EQ(0, idx.Find(5));
    EXPECT_EQ(1, idx.Find(5 + 1024));
    EXPECT_EQ("telnet", idx.At(0).name);
    EXPECT_EQ(0x0a000001u, idx.At(1).key);
    EXPECT_EQ(4, idx.At(1).chartSet);
    for (uint32_t id = 100; idx.Count() < 450; ++id)
        ASSERT_GE(idx.Add(id, 0, nullptr, 0), 0);
    EXPECT_EQ(-1, idx.Add(99999, 0, nullptr, 0));  // the 451st gets no series
    EXPECT_EQ(-1, idx.Find(99999));
    // Ids from 100 follow the two series already there, so id 547 has series 547 - 100 + 2 = 449,
    // the last one.
    EXPECT_EQ(449, idx.Find(100 + 447));
    const std::string longName(600, 'n');
    idx.Clear();
    EXPECT_EQ(-1, idx.Find(5));
    EXPECT_EQ(0, idx.Add(8, 0, longName.c_str(), 1));
    EXPECT_EQ(longName, idx.At(0).name);  // names are kept whole
}

TEST(SessionSetup, SetupFileNameCannotLeaveTheCurrentFolder)
{
    // Each byte outside letters, digits, dot, hyphen and underscore becomes an underscore, and so
    // does a leading dot in either part: "../etc" turns into "_._etc". The two UTF-8 bytes of one
    // accented letter give two underscores.
    struct Row {
        const char *user, *server, *file;
    } rows[] = {
        {"admin", "mgmt", "admin_mgmt_rtm_setup.C"},
        {"j.doe", "mgmt.example-1", "j.doe_mgmt.example-1_rtm_setup.C"},
        {"../etc", "x", "_._etc_x_rtm_setup.C"},
        {"a/b", "/tmp/c", "a_b__tmp_c_rtm_setup.C"},
        {".hidden", "..", "_hidden__._rtm_setup.C"},
        {"us er\n", "s\xc3\xa9rv", "us_er__s__rv_rtm_setup.C"},
        {"", "", "__rtm_setup.C"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.file, FlowatchSetupFileName(r.user, r.server)) << r.user << " " << r.server;
}

// Bytes follow the direction, with the sum for eitherbound; packets are that figure divided by 40,
// so 3000 gives 75. Unknown names give 0, and a sum of 4000000000 is held at the largest int.
TEST(SessionSetup, ComputeYMax)
{
    struct Row {
        int in, out;
        const char *y, *dir;
        int max;
    } rows[] = {
        {8000, 0, "compression-rate", "inbound", 100},
        {8000, 0, "packets-per-second", "inbound", 200},
        {1000, 3000, "bytes-per-second", "eitherbound", 4000},
        {1000, 3000, "bytes-per-second", "outbound", 3000},
        {1000, 3000, "packets-per-second", "eitherbound", 100},
        {1000, 3000, "packets-per-second", "outbound", 75},
        {1000, 3000, "bytes-per-second", "sideways", 0},
        {1000, 3000, "frames", "inbound", 0},
        {2000000000, 2000000000, "bytes-per-second", "eitherbound", 2147483647},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.max, FlowatchComputeYMax(r.in, r.out, r.y, r.dir)) << r.y << " " << r.dir;
    EXPECT_EQ(0, FlowatchComputeYMax(1, 1, nullptr, "inbound"));
}

}  // namespace
