// The receiver's disk mounted for real and used with the everyday tools:
// what they see, what reaches the receiver, and what a failure leaves.
#include <fcntl.h>
#include <stdio.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

#include "MountTestSupport.h"

using namespace mounttest;

namespace {

// A small tree with the sizes that matter to the chunking: empty, one byte,
// exactly one chunk, a chunk and a bit, several chunks.
void MakeTree(const fs::path& root) {
    WriteAll(root / "empty", "");
    WriteAll(root / "one", "1");
    WriteAll(root / "chunk.bin", RandomBytes(32768, 1));
    WriteAll(root / "sub/chunk-and-a-bit.bin", RandomBytes(32769, 2));
    WriteAll(root / "sub/deeper/several.ts", RandomBytes(300000, 3));
    fs::create_directories(root / "sub/empty-folder");
}

}  // namespace

TEST_F(MountTest, CopyATreeInAndOutGivesTheSameBytes) {
    MakeTree(m_pc / "tree");
    Mount();
    ASSERT_EQ(Run("cp -r " + Quote((m_pc / "tree").string()) + " " + Quote(M(""))), 0);
    EXPECT_EQ(Run("diff -r " + Quote((m_pc / "tree").string()) + " " + Quote(M("tree"))), 0);
    // What the receiver holds, not only what the mount shows.
    EXPECT_EQ(Run("diff -r " + Quote((m_pc / "tree").string()) + " " + Quote((m_disk / "tree").string())), 0);
    ASSERT_EQ(Run("cp -r " + Quote(M("tree")) + " " + Quote((m_pc / "back").string())), 0);
    EXPECT_EQ(Run("diff -r " + Quote((m_pc / "tree").string()) + " " + Quote((m_pc / "back").string())), 0);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(MountTest, RsyncTwiceUpdatesTheChangedFile) {
    MakeTree(m_pc / "tree");
    Mount();
    const std::string strFrom = Quote((m_pc / "tree").string() + "/");
    const std::string strTo = Quote(M("tree") + "/");
    ASSERT_EQ(Run("rsync -r " + strFrom + " " + strTo), 0);
    EXPECT_EQ(Run("diff -r " + Quote((m_pc / "tree").string()) + " " + Quote((m_disk / "tree").string())), 0);
    // rsync writes a temporary file beside the old one and renames it over.
    WriteAll(m_pc / "tree/sub/deeper/several.ts", RandomBytes(250000, 4));
    ASSERT_EQ(Run("rsync -r " + strFrom + " " + strTo), 0);
    EXPECT_EQ(ReadAll(m_disk / "tree/sub/deeper/several.ts"), ReadAll(m_pc / "tree/sub/deeper/several.ts"));
    EXPECT_EQ(Run("diff -r " + Quote((m_pc / "tree").string()) + " " + Quote((m_disk / "tree").string())), 0);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(Output("ls -A " + Quote((m_disk / "tree/sub/deeper").string())), "several.ts\n");
}

TEST_F(MountTest, MoveWithinTheDiskAndOntoAnExistingName) {
    WriteAll(m_disk / "a.ts", "recording a");
    WriteAll(m_disk / "b.ts", "recording b");
    WriteAll(m_disk / "c.ts", "recording c");
    fs::create_directories(m_disk / "Movies");
    Mount();
    ASSERT_EQ(Run("mv " + Quote(M("a.ts")) + " " + Quote(M("Movies/a.ts"))), 0);
    EXPECT_EQ(ReadAll(m_disk / "Movies/a.ts"), "recording a");
    EXPECT_FALSE(fs::exists(m_disk / "a.ts"));

    // Onto an existing name: the old one replaced, nothing else touched.
    ASSERT_EQ(Run("mv " + Quote(M("b.ts")) + " " + Quote(M("c.ts"))), 0);
    EXPECT_EQ(ReadAll(m_disk / "c.ts"), "recording b");
    EXPECT_FALSE(fs::exists(m_disk / "b.ts"));
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(ReadAll(m_mnt / "c.ts"), "recording b");  // the mount's listing follows at once

    // Only RENAME_NOREPLACE refuses an existing name.
    ASSERT_EQ(::renameat2(AT_FDCWD, M("c.ts").c_str(), AT_FDCWD, M("Movies/a.ts").c_str(), RENAME_NOREPLACE), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadAll(m_disk / "Movies/a.ts"), "recording a");

    // A folder is renamed with its content, which is then found under the new name.
    ASSERT_EQ(Run("mv " + Quote(M("Movies")) + " " + Quote(M("Films"))), 0);
    EXPECT_EQ(ReadAll(m_mnt / "Films/a.ts"), "recording a");
    EXPECT_FALSE(fs::exists(m_mnt / "Movies"));
}

TEST_F(MountTest, RefusalsCarryTheirErrors) {
    fs::create_directories(m_disk / "MP3/MP3 Album");
    fs::create_directories(m_disk / "Image");
    WriteAll(m_disk / "full/x", "x");
    WriteAll(m_disk / "f", "f");
    // Ten levels: no folder may be made in the tenth (the depth rule of every front end).
    fs::create_directories(m_disk / "1/2/3/4/5/6/7/8/9/10");
    Mount();
    const std::string str59(59, 'n');
    const std::string str60(60, 'n');
    // One Korean syllable is three bytes of UTF-8 and two of CP949.
    const auto korean = [](int nCount) {
        std::string str;
        for (int i = 0; i < nCount; ++i) str += "\xEA\xB0\x80";  // "가"
        return str;
    };
    const std::string strKorean30 = korean(30);
    struct Case {
        const char* pWhat;
        std::function<int()> call;
        int nErrno;
    };
    const Case cases[] = {
        {"rename MP3", [&] { return ::rename(M("MP3").c_str(), M("Music").c_str()); }, EPERM},
        {"rmdir Image", [&] { return ::rmdir(M("Image").c_str()); }, EPERM},
        {"rmdir MP3 Album", [&] { return ::rmdir(M("MP3/MP3 Album").c_str()); }, EPERM},
        {"replace Image", [&] { return ::rename(M("full").c_str(), M("Image").c_str()); }, EPERM},
        {"rmdir non-empty", [&] { return ::rmdir(M("full").c_str()); }, ENOTEMPTY},
        {"rmdir a file", [&] { return ::rmdir(M("f").c_str()); }, ENOTDIR},
        {"mkdir 60 bytes", [&] { return ::mkdir(M(str60).c_str(), 0755); }, ENAMETOOLONG},
        {"create 60 bytes", [&] { return ::creat(M(str60).c_str(), 0644); }, ENAMETOOLONG},
        {"60 bytes in CP949", [&] { return ::mkdir(M(strKorean30).c_str(), 0755); }, ENAMETOOLONG},
        {"rename to 60 bytes", [&] { return ::rename(M("f").c_str(), M(str60).c_str()); }, ENAMETOOLONG},
        {"mkdir too deep", [&] { return ::mkdir(M("1/2/3/4/5/6/7/8/9/10/11").c_str(), 0755); }, EMLINK},
        {"mkdir existing", [&] { return ::mkdir(M("full").c_str(), 0755); }, EEXIST},
        {"rename missing", [&] { return ::rename(M("missing").c_str(), M("x").c_str()); }, ENOENT},
        {"file onto folder", [&] { return ::rename(M("f").c_str(), M("full").c_str()); }, EISDIR},
        {"folder into itself", [&] { return ::rename(M("full").c_str(), M("full/inner").c_str()); }, EINVAL},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(c.call(), -1) << c.pWhat;
        EXPECT_EQ(errno, c.nErrno) << c.pWhat << ": " << std::strerror(errno);
    }
    EXPECT_TRUE(fs::is_directory(m_disk / "MP3/MP3 Album"));
    EXPECT_TRUE(fs::is_directory(m_disk / "Image"));
    EXPECT_EQ(ReadAll(m_disk / "f"), "f");
    // At the limits: 59 bytes, 20 Korean syllables (60 bytes of UTF-8, 40
    // of CP949), and a folder in the ninth level.
    EXPECT_EQ(::mkdir(M(str59).c_str(), 0755), 0) << std::strerror(errno);
    EXPECT_EQ(::mkdir(M(korean(20)).c_str(), 0755), 0) << std::strerror(errno);
    EXPECT_EQ(::mkdir(M("1/2/3/4/5/6/7/8/9/10b").c_str(), 0755), 0) << std::strerror(errno);
    EXPECT_TRUE(fs::is_directory(m_disk / str59));
    EXPECT_TRUE(fs::is_directory(m_disk / "1/2/3/4/5/6/7/8/9/10b"));
}

TEST_F(MountTest, RemoveATree) {
    MakeTree(m_disk / "tree");
    WriteAll(m_disk / "keep", "keep");
    Mount();
    ASSERT_EQ(Run("rm -r " + Quote(M("tree"))), 0);
    EXPECT_FALSE(fs::exists(m_disk / "tree"));
    EXPECT_FALSE(fs::exists(m_mnt / "tree"));
    EXPECT_EQ(ReadAll(m_disk / "keep"), "keep");
}

TEST_F(MountTest, AttributesAndListingsFollowTheReceiver) {
    WriteAll(m_disk / "Movies/news.ts", std::string(12345, 'n'));
    m_listingAge = std::chrono::milliseconds(300);
    Mount();
    struct stat st {};
    ASSERT_EQ(::stat(M("Movies/news.ts").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, S_IFREG | 0644);
    EXPECT_EQ(st.st_size, 12345);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);  // the mount's time: the receiver keeps none
    ASSERT_EQ(::stat(M("Movies").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, S_IFDIR | 0755);
    // The receiver records by itself: a listing older than its age is read again.
    EXPECT_EQ(Output("ls " + Quote(M("Movies"))), "news.ts\n");
    WriteAll(m_disk / "Movies/recorded.ts", "r");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(Output("ls " + Quote(M("Movies"))), "news.ts\nrecorded.ts\n");
}

TEST_F(MountTest, DfShowsTheReceiversFreeAndTotalSpace) {
    // Whole gigabytes (the receiver's unit) are shown exactly; a rest below
    // one block is left out of the free space, never added.
    m_pEmu->SetDiskSpace(123ull * 1000000000ull + 1000, 500ull * 1000000000ull);
    Mount();
    struct statvfs sv {};
    ASSERT_EQ(::statvfs(m_mnt.c_str(), &sv), 0);
    EXPECT_EQ(uint64_t(sv.f_bavail) * sv.f_frsize, 123ull * 1000000000ull + 512);
    EXPECT_EQ(uint64_t(sv.f_blocks) * sv.f_frsize, 500ull * 1000000000ull);
    EXPECT_EQ(sv.f_namemax, 59u);
    const std::string strDf = Output("df -B1 " + Quote(m_mnt.string()));
    EXPECT_NE(strDf.find(" 500000000000 "), std::string::npos) << strDf;
    EXPECT_NE(strDf.find(" 123000000512 "), std::string::npos) << strDf;
}

TEST_F(MountTest, NamesAreShownAndWrittenInTheReceiversCharacterSet) {
    // Recorded by a Korean PC (CP949 bytes) and by a German one (Windows-1252).
    WriteAll(m_disk / "\xB3\xEC\xC8\xAD.ts", "korean");    // 녹화.ts
    WriteAll(m_disk / "Gr\xFC\xDF" "e.ts", "german");     // Grüße.ts
    struct Case {
        EReceiverCharset eCharset;
        std::string strShown;     // a name ls -l shows
        std::string strNew;       // a name written through the mount
        std::string strNewBytes;  // its bytes on the receiver ("" when it cannot be held)
    };
    const Case cases[] = {
        {EReceiverCharset::Cp949, "녹화.ts", "새 파일", "\xBB\xF5 \xC6\xC4\xC0\xCF"},
        {EReceiverCharset::Cp949, "녹화.ts", "Öl", ""},  // CP949 has no umlauts
        {EReceiverCharset::Cp1252, "Grüße.ts", "Öl", "\xD6l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strNew);
        Mount(c.eCharset);
        const std::string strLs = Output("ls -l " + Quote(m_mnt.string()));
        EXPECT_NE(strLs.find(c.strShown), std::string::npos) << strLs;
        EXPECT_NE(strLs.find(std::string(" ") + std::to_string(ReadAll(m_mnt / c.strShown).size()) + " "),
                  std::string::npos);
        const int nStatus = Run("echo new > " + Quote(M(c.strNew)));
        if (c.strNewBytes.empty()) {
            EXPECT_NE(nStatus, 0);
        } else {
            EXPECT_EQ(nStatus, 0);
            EXPECT_EQ(ReadAll(m_disk / c.strNewBytes), "new\n");
            EXPECT_NE(Output("ls " + Quote(m_mnt.string())).find(c.strNew), std::string::npos);
            fs::remove(m_disk / c.strNewBytes);
        }
        Unmount();
        m_link.Close();
    }
    EXPECT_EQ(ReadAll(m_disk / "\xB3\xEC\xC8\xAD.ts"), "korean");
}

TEST_F(MountTest, DdOfAHundredMegabytesIsByteIdentical) {
    WriteAll(m_pc / "big", RandomBytes(100u << 20, 100));
    Mount();
    ASSERT_EQ(Run("dd if=" + Quote((m_pc / "big").string()) + " of=" + Quote(M("big")) +
                  " bs=1M status=none"), 0);
    EXPECT_EQ(Run("cmp " + Quote((m_pc / "big").string()) + " " + Quote((m_disk / "big").string())), 0);
    ASSERT_EQ(Run("dd if=" + Quote(M("big")) + " of=" + Quote((m_pc / "back").string()) +
                  " bs=1M status=none"), 0);
    EXPECT_EQ(Run("cmp " + Quote((m_pc / "big").string()) + " " + Quote((m_pc / "back").string())), 0);
    // A seek reads forward from a new open: the bytes at the offset are right.
    ASSERT_EQ(Run("dd if=" + Quote(M("big")) + " of=" + Quote((m_pc / "tail").string()) +
                  " bs=1M skip=77 count=3 status=none"), 0);
    EXPECT_EQ(ReadAll(m_pc / "tail"), ReadAll(m_pc / "big").substr(77u << 20, 3u << 20));
}

TEST_F(MountTest, TwoReadersAtOnceBothGetTheirBytes) {
    const std::string strA = RandomBytes(3 << 20, 11);
    const std::string strB = RandomBytes(3 << 20, 12);
    WriteAll(m_disk / "a.ts", strA);
    WriteAll(m_disk / "b.ts", strB);
    // A small read-ahead makes the two readers take the receiver's one open
    // file from each other many times.
    Mount(EReceiverCharset::Cp949, 64 << 10);
    // Strictly interleaved: every read takes the receiver's file over.
    const int fdA = ::open(M("a.ts").c_str(), O_RDONLY);
    const int fdB = ::open(M("b.ts").c_str(), O_RDONLY);
    ASSERT_GE(fdA, 0);
    ASSERT_GE(fdB, 0);
    std::string strGotA, strGotB;
    std::vector<char> buf(200000);
    for (bool bMore = true; bMore;) {
        bMore = false;
        for (auto [fd, pOut] : {std::pair{fdA, &strGotA}, std::pair{fdB, &strGotB}}) {
            const ssize_t n = ::read(fd, buf.data(), buf.size());
            ASSERT_GE(n, 0) << std::strerror(errno);
            pOut->append(buf.data(), size_t(n));
            bMore = bMore || n > 0;
        }
    }
    ::close(fdA);
    ::close(fdB);
    EXPECT_TRUE(strGotA == strA);
    EXPECT_TRUE(strGotB == strB);
    // Two programs at once.
    ASSERT_EQ(Run("cat " + Quote(M("a.ts")) + " > " + Quote((m_pc / "a").string()) + " & cat " + Quote(M("b.ts")) +
                  " > " + Quote((m_pc / "b").string()) + "; wait"), 0);
    EXPECT_TRUE(ReadAll(m_pc / "a") == strA);
    EXPECT_TRUE(ReadAll(m_pc / "b") == strB);
}

TEST_F(MountTest, AStreamSurvivesCommandsThatOpenNoFile) {
    const std::string strBytes = RandomBytes(3 << 20, 21);
    WriteAll(m_disk / "movie.ts", strBytes);
    WriteAll(m_disk / "old.ts", "old");
    Mount(EReceiverCharset::Cp949, 64 << 10);
    const int fd = ::open(M("movie.ts").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string strGot(1 << 20, '\0');
    ASSERT_EQ(::read(fd, strGot.data(), strGot.size()), ssize_t(strGot.size()));
    ASSERT_TRUE(m_pEmu->FileOpen());
    // Listing, making, renaming and deleting other entries: the receiver
    // keeps the movie open, so reading on does not start again from 0.
    ASSERT_EQ(Run("ls -l " + Quote(M("")) + " > /dev/null && mkdir " + Quote(M("new")) + " && mv " +
                  Quote(M("old.ts")) + " " + Quote(M("new/old.ts")) + " && rm " + Quote(M("new/old.ts"))), 0);
    EXPECT_TRUE(m_pEmu->FileOpen());
    std::string strRest(2 << 20, '\0');
    ASSERT_EQ(::read(fd, strRest.data(), strRest.size()), ssize_t(strRest.size()));
    EXPECT_TRUE(strGot + strRest == strBytes);
    // Renaming the file being read closes it on the receiver; the reader
    // goes on from where it was.
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
    ASSERT_EQ(Run("mv " + Quote(M("movie.ts")) + " " + Quote(M("film.ts"))), 0);
    EXPECT_FALSE(m_pEmu->FileOpen());
    char buf[100];
    ASSERT_EQ(::read(fd, buf, sizeof buf), ssize_t(sizeof buf));
    EXPECT_EQ(std::string(buf, sizeof buf), strBytes.substr(1000, 100));
    ::close(fd);
    EXPECT_FALSE(m_pEmu->FileOpen());

    // A file removed while it is still being written is never sent.
    const int fdNew = ::open(M("scratch").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fdNew, 0);
    ASSERT_EQ(::write(fdNew, "x", 1), 1);
    EXPECT_EQ(::unlink(M("scratch").c_str()), 0);
    EXPECT_EQ(::close(fdNew), 0);
    EXPECT_FALSE(fs::exists(m_disk / "scratch"));
    EXPECT_FALSE(fs::exists(m_mnt / "scratch"));
}

TEST_F(MountTest, AFailedWriteKeepsTheOldFileAndFailsTheCopy) {
    WriteAll(m_disk / "rec.ts", "the old recording");
    WriteAll(m_pc / "new.ts", RandomBytes(200000, 5));
    Mount();
    m_pEmu->RefuseOpcode('P');  // the receiver refuses the chunks
    EXPECT_NE(Run("cp " + Quote((m_pc / "new.ts").string()) + " " + Quote(M("rec.ts"))), 0);
    EXPECT_NE(Run("cp " + Quote((m_pc / "new.ts").string()) + " " + Quote(M("fresh.ts"))), 0);
    m_pEmu->RefuseOpcode('P', 0);
    EXPECT_EQ(ReadAll(m_disk / "rec.ts"), "the old recording");
    EXPECT_EQ(ReadAll(m_mnt / "rec.ts"), "the old recording");
    EXPECT_FALSE(fs::exists(m_disk / "fresh.ts"));
    EXPECT_TRUE(Leftovers().empty());

    // No room: a new file is refused before anything is sent, and a
    // replacement keeps the old file (there is no room for both copies).
    m_pEmu->SetDiskSpace(100000, 1000000);
    const std::string strErr =
        Output("cp " + Quote((m_pc / "new.ts").string()) + " " + Quote(M("rec.ts")) + " 2>&1; cp " +
               Quote((m_pc / "new.ts").string()) + " " + Quote(M("fresh.ts")) + " 2>&1");
    EXPECT_EQ(ReadAll(m_disk / "rec.ts"), "the old recording");
    EXPECT_FALSE(fs::exists(m_disk / "fresh.ts"));
    EXPECT_NE(strErr.find("No space left on device"), std::string::npos) << strErr;
    // The mount goes on working.
    m_pEmu->SetDiskSpace(1u << 30, 2u << 30);
    ASSERT_EQ(Run("cp " + Quote((m_pc / "new.ts").string()) + " " + Quote(M("rec.ts"))), 0);
    EXPECT_EQ(ReadAll(m_disk / "rec.ts"), ReadAll(m_pc / "new.ts"));
}

TEST_F(MountTest, AnUnpluggedReceiverGivesErrorsNotHangsAndComesBack) {
    WriteAll(m_disk / "a.ts", RandomBytes(3 << 20, 6));
    WriteAll(m_disk / "dir/b.ts", "b");
    Mount();
    ASSERT_EQ(Run("ls " + Quote(M("dir"))), 0);
    // Pulled during a read.
    m_pEmu->UnplugAtCall(20);
    const auto start = std::chrono::steady_clock::now();
    const std::string strErr = Output("cat " + Quote(M("a.ts")) + " 2>&1 >/dev/null");
    EXPECT_NE(strErr.find("Input/output error"), std::string::npos) << strErr;
    // Every operation that needs the receiver fails the same way.
    m_pEmu->SetUnplugged(true);
    for (const std::string& strCommand :
         {"ls " + Quote(M("dir")), "cat " + Quote(M("dir/b.ts")), "mkdir " + Quote(M("new")),
          "echo x > " + Quote(M("x.ts")), "df " + Quote(m_mnt.string())}) {
        const std::string strOut = Output("(" + strCommand + ") 2>&1");
        EXPECT_NE(strOut.find("Input/output error"), std::string::npos) << strCommand << ": " << strOut;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Back on the bus: the next operation connects again.
    m_pEmu->SetUnplugged(false);
    EXPECT_EQ(Output("cat " + Quote(M("dir/b.ts"))), "b");
    EXPECT_EQ(Run("cmp " + Quote(M("a.ts")) + " " + Quote((m_disk / "a.ts").string())), 0);
}

TEST_F(MountTest, UnmountingDuringATransferLosesNothing) {
    WriteAll(m_disk / "rec.ts", "the old recording");
    WriteAll(m_disk / "long.ts", RandomBytes(4 << 20, 8));
    WriteAll(m_pc / "new.ts", RandomBytes(4 << 20, 7));
    Mount();
    m_pEmu->SetBusSpeed(std::chrono::microseconds(0), 2u << 20);  // two seconds for the file
    // A reader holds the receiver's file open.
    const int fdRead = ::open(M("long.ts").c_str(), O_RDONLY);
    ASSERT_GE(fdRead, 0);
    char buf[4096];
    ASSERT_EQ(::read(fdRead, buf, sizeof buf), ssize_t(sizeof buf));
    EXPECT_TRUE(m_pEmu->FileOpen());
    int nCopy = -1;
    std::thread copy([&] { nCopy = Run("cp " + Quote((m_pc / "new.ts").string()) + " " + Quote(M("rec.ts"))); });
    // Once the new copy is on its way, the file system is told to stop, as
    // on SIGTERM: the send ends at its next chunk.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Leftovers().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(Leftovers().empty());
    m_pFs->RequestStop();
    copy.join();
    EXPECT_NE(nCopy, 0);
    ::close(fdRead);
    Unmount();
    EXPECT_FALSE(m_pEmu->FileOpen());
    EXPECT_EQ(ReadAll(m_disk / "rec.ts"), "the old recording");
    EXPECT_TRUE(Leftovers().empty());
}

// The program itself: it returns once the folder is mounted, serves it in
// the background, and fusermount3 -u ends it.
TEST_F(MountTest, TheProgramReturnsOnceMountedAndEndsOnUnmount) {
    WriteAll(m_disk / "news.ts", "news");
    const auto isMounted = [&] {
        return Output("grep -c " + Quote(" " + m_mnt.string() + " ") + " /proc/self/mounts") != "0\n";
    };
    const int nStatus = Run(std::string(QUORVANE_MOUNT) + " --emulate " + Quote(m_disk.string()) + " " +
                            Quote(m_mnt.string()));
    ASSERT_EQ(nStatus, 0);
    EXPECT_TRUE(isMounted());  // mounted when it returned, not some time later
    EXPECT_EQ(Output("ls " + Quote(m_mnt.string())), "news.ts\n");
    EXPECT_EQ(Run("fusermount3 -u " + Quote(m_mnt.string())), 0);
    EXPECT_FALSE(isMounted());
    if (isMounted()) Run("fusermount3 -u -z " + Quote(m_mnt.string()));
    // A mount point that is not a folder is refused before anything starts.
    const std::string strErr = Output(std::string(QUORVANE_MOUNT) + " --emulate " + Quote(m_disk.string()) + " " +
                                      Quote((m_disk / "news.ts").string()) + " 2>&1; echo status=$?");
    EXPECT_NE(strErr.find("status=2"), std::string::npos) << strErr;
}
