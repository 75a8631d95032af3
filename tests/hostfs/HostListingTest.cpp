// Listing a host folder.
#include <map>

#include <gtest/gtest.h>
#include <unistd.h>

#include "HostListing.h"
#include "TempFolder.h"

// The folder holds one entry of each kind the listing must classify. Kinds and sizes are checked
// per name through a map, so the test does not depend on the order in which the listing returns
// entries.
TEST(HostListing, ListsKindsSizesAndRawNames)
{
    CTempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    WriteFile(tmp / "small", "0123456789");
    WriteFile(tmp / "empty", "");
    WriteFile(tmp / "\xff\xfe raw.bin", "abc");  // not UTF-8
    ASSERT_EQ(mkdir((tmp / "sub").c_str(), 0755), 0);
    WriteFile(tmp / "sub/inner", "x");
    // The three links point to a folder, to a file and to nothing. The expectations below require
    // each link to report its target's kind and size, and the dangling link to show as a plain
    // file of size 0.
    ASSERT_EQ(symlink("sub", (tmp / "tosub").c_str()), 0);
    ASSERT_EQ(symlink("small", (tmp / "tosmall").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (tmp / "dangling").c_str()), 0);
    // A sparse 5 GB file: sizes above 32 bits come through whole.
    WriteFile(tmp / "huge", "");
    // truncate makes the file 5000000000 bytes long without writing them; the expected size only
    // survives if no step narrows it to 32 bits.
    ASSERT_EQ(truncate((tmp / "huge").c_str(), 5000000000LL), 0);

    // The stale entry shows that ListHostFolder replaces the vector's contents instead of
    // appending, since "stale" must not be among the results.
    std::vector<HostEntry> entries{{"stale", false, 1}};
    ASSERT_TRUE(ListHostFolder(tmp.Path(), entries));

    std::map<std::string, HostEntry> byName;
    for (const HostEntry& e : entries)
        byName[e.strName] = e;
    // A map keeps one entry per name, so equal sizes prove that no name came back twice.
    ASSERT_EQ(byName.size(), entries.size()) << "a name listed twice";

    struct Expect { const char* pName; bool bFolder; uint64_t nSize; };
    const Expect expected[] = {
        {"small", false, 10},         {"empty", false, 0},    {"\xff\xfe raw.bin", false, 3},
        {"sub", true, 0},             {"tosub", true, 0},     {"tosmall", false, 10},
        {"dangling", false, 0},       {"huge", false, 5000000000ULL},
    };
    EXPECT_EQ(entries.size(), std::size(expected));  // no ".", "..", "stale" or "inner"
    for (const Expect& x : expected) {
        SCOPED_TRACE(x.pName);
        auto it = byName.find(x.pName);
        ASSERT_NE(it, byName.end());
        EXPECT_EQ(it->second.bFolder, x.bFolder);
        EXPECT_EQ(it->second.nSize, x.nSize);
    }
}

TEST(HostListing, FolderThatCannotBeOpenedGivesFalseAndNoEntries)
{
    CTempFolder tmp;
    WriteFile(tmp / "file", "x");
    // A missing path and a regular file must both fail. In each case the stale entry must also be
    // gone, so a caller never reads leftovers after a failure.
    for (const std::string& strPath : {tmp / "missing", tmp / "file"}) {
        SCOPED_TRACE(strPath);
        std::vector<HostEntry> entries{{"stale", false, 1}};
        EXPECT_FALSE(ListHostFolder(strPath, entries));
        EXPECT_TRUE(entries.empty());
    }
    std::vector<HostEntry> entries;
    EXPECT_TRUE(ListHostFolder(tmp.Path() + "/", entries));  // a trailing "/" is fine
    // tmp holds only "file" here, so exactly one entry is expected.
    EXPECT_EQ(entries.size(), 1u);
}

TEST(HostListing, RootListsWithoutDotEntries)
{
    std::vector<HostEntry> entries;
    ASSERT_TRUE(ListHostFolder("/", entries));
    for (const HostEntry& e : entries)
        EXPECT_TRUE(e.strName != "." && e.strName != "..");
    EXPECT_FALSE(entries.empty());
}

TEST(HostListing, SaysWhyAFolderCannotBeListed)
{
    CTempFolder tmp;
    WriteFile(tmp / "file", "x");
    ASSERT_EQ(mkdir((tmp / "locked").c_str(), 0755), 0);
    WriteFile(tmp / "locked/inside", "x");
    ASSERT_EQ(chmod((tmp / "locked").c_str(), 0), 0);
    // With 0711, a process checked as another user can still pass through tmp to reach "locked",
    // even though it cannot list tmp itself.
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0711), 0);  // the way in stays open to everyone

    struct Case { std::string strPath; std::errc eExpected; };
    const Case cases[] = {
        {tmp / "missing", std::errc::no_such_file_or_directory},
        {tmp / "file", std::errc::not_a_directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strPath);
        std::vector<HostEntry> entries{{"stale", false, 1}};
        // ec starts as io_error so each check proves the call overwrites it; on success it must be
        // cleared.
        std::error_code ec = std::make_error_code(std::errc::io_error);
        EXPECT_FALSE(ListHostFolder(c.strPath, entries, ec));
        EXPECT_EQ(ec, c.eExpected);
        EXPECT_TRUE(entries.empty());
    }
    std::vector<HostEntry> entries;
    std::error_code ec = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(ListHostFolder(tmp.Path(), entries, ec));
    EXPECT_FALSE(ec);

    // A folder the user may not read.
    CUnprivilegedAccess unprivileged;
    // The open of "locked" may not be refused, for instance when a root process kept its file
    // system user id. The permission case cannot be shown then, so the test is skipped instead of
    // failing.
    if (!CUnprivilegedAccess::Denies(tmp / "locked"))
        GTEST_SKIP() << "this process may read any folder";
    EXPECT_FALSE(ListHostFolder(tmp / "locked", entries, ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    EXPECT_TRUE(entries.empty());
}
