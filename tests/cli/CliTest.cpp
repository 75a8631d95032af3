// quorvane-cli end to end: the built tool against the emulated receiver
// serving a temporary folder, plus its path and name helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CliText.h"
#include "TransferWatch.h"

namespace fs = std::filesystem;

namespace {

// Binary mode returns the bytes unchanged. A file that cannot be opened gives an empty string,
// because the failed stream yields no characters.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parent folders are created first, so tests can write nested paths in one call.
void WriteAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next line reads it or the tool runs.
    std::ofstream(p, std::ios::binary) << bytes;
}

// The same seed gives the same bytes on every run, so a failing comparison repeats. Each byte
// keeps only the low eight bits of one generator draw.
std::string RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen());
    return s;
}

struct RunResult {
    // -1 is what Run stores for a child that did not exit normally, for example one killed by a
    // signal.
    int status = -1;
    std::string out;
    std::string err;
};

// Every file below a folder with its bytes, by relative path.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Relative keys let two trees under different roots compare equal.
        const std::string rel = fs::relative(e.path(), root).string();
        // Folders get the marker "<dir>", so an empty folder has an entry of its own and a
        // comparison notices when it is missing.
        tree[rel] = e.is_directory() ? std::string("<dir>") : ReadAll(e.path());
    }
    return tree;
}

}  // namespace

// ------------------------------------------------------------ helpers

TEST(CliTextTest, ReceiverPathsAreNormalized) {
    struct Case { const char* in; const char* out; };
    // A missing leading slash is added, repeated and trailing slashes are dropped, and an empty
    // path becomes the root.
    for (Case c : {Case{"", "/"}, Case{"/", "/"}, Case{"a", "/a"}, Case{"//a//b/", "/a/b"},
                   Case{"/Movies/x.ts", "/Movies/x.ts"}}) {
        std::string out;
        EXPECT_TRUE(cli::NormalizeReceiverPath(c.in, out)) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    std::string out;
    // Paths with "." or ".." components are refused rather than resolved.
    EXPECT_FALSE(cli::NormalizeReceiverPath("/a/../b", out));
    EXPECT_FALSE(cli::NormalizeReceiverPath("./a", out));
    EXPECT_EQ(cli::ReceiverParent("/a/b"), "/a");
    EXPECT_EQ(cli::ReceiverParent("/a"), "/");
    EXPECT_EQ(cli::ReceiverJoin("/", "a"), "/a");
    EXPECT_EQ(cli::ReceiverJoin("/a", "b"), "/a/b");
    // A bare name's folder is ".", and trailing slashes are dropped before the last component is
    // split off: "a//b/" gives "a".
    EXPECT_EQ(cli::LocalDirName("x"), ".");
    EXPECT_EQ(cli::LocalDirName("/x"), "/");
    EXPECT_EQ(cli::LocalDirName("a//b/"), "a");
    EXPECT_EQ(cli::LocalBaseName("a/b/"), "b");
}

TEST(CliTextTest, ReceiverNamesThatWouldLeaveTheFolderAreUnsafe) {
    // Empty, "." and "..", or either kind of slash, would name the folder itself, its parent or a
    // sub-path on the PC. Leading dots and non-ASCII bytes stay allowed.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "\\"}) EXPECT_FALSE(IsSafeLocalName(bad)) << bad;
    for (const char* good : {"a", "...", ".hidden", "a b", "\xC3\xA4"}) EXPECT_TRUE(IsSafeLocalName(good)) << good;
    // Control characters, backslashes and bytes that are not UTF-8 are shown escaped.
    EXPECT_EQ(cli::DisplayName("a\x1b[2Jb"), "a\\x1B[2Jb");
    // A literal backslash is doubled, so it cannot be mistaken for the start of a \xNN escape.
    EXPECT_EQ(cli::DisplayName("a\\b"), "a\\\\b");
    // A valid UTF-8 sequence is kept as it is; only the stray byte after it is escaped.
    EXPECT_EQ(cli::DisplayName("\xC3\xA4\xFF"), "\xC3\xA4\\xFF");
    // Below 1000 the size is plain bytes. Above it, decimal units are used: 1500000000 / 10^9 =
    // 1.5 GB.
    EXPECT_EQ(cli::HumanSize(999), "999 B");
    EXPECT_EQ(cli::HumanSize(1500000000), "1.5 GB");
}

// ------------------------------------------------------------ the tool

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name give each test its own folder. A folder left by an earlier
        // run is removed first.
        m_base = fs::temp_directory_path() /
                 ("qv-cli-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_base);
        // m_disk is the folder the emulated receiver serves; m_pc stands for the local side.
        m_disk = m_base / "disk";
        m_pc = m_base / "pc";
        fs::create_directories(m_disk);
        fs::create_directories(m_pc);
    }
    void TearDown() override { fs::remove_all(m_base); }

    // Runs the built tool in a child process with the emulator options in front, so every call
    // works on m_disk. stdout and stderr go to files that are read back and deleted once the child
    // has ended.
    RunResult Run(std::vector<std::string> args) {
        // QUORVANE_CLI becomes argv[0]. execv does no PATH search, so it must be a usable path to
        // the tool.
        args.insert(args.begin(), {QUORVANE_CLI, "--emulate", m_disk.string()});
        const fs::path out = m_base / "stdout", err = m_base / "stderr";
        pid_t pid = ::fork();
        if (pid == 0) {
            // Opened in the child and truncated, so each run's output starts empty.
            int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fdOut, 1);
            ::dup2(fdErr, 2);
            std::vector<char*> argv;
            // data() gives the writable char* that execv's argument list needs. The strings stay
            // alive until the exec.
            for (auto& a : args) argv.push_back(a.data());
            // execv needs the list to end with a null pointer. If the exec fails, the child leaves
            // through _exit(127), which skips the exit handlers and stdio flushing it inherited
            // from the test process.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        RunResult r;
        // A child ended by a signal gets -1, which no test expects, so a crash fails every status
        // check.
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // Nothing of a temporary download is left in the folder.
    void ExpectNoLeftovers(const fs::path& folder) {
        // rfind with position 0 tests for a prefix: no name below the folder may start with
        // ".quorvane-".
        for (const auto& e : fs::recursive_directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().rfind(".quorvane-", 0), std::string::npos) << e.path();
    }

    fs::path m_base, m_disk, m_pc;
};

TEST_F(CliTest, LsShowsTypeSizeAndName) {
    WriteAll(m_disk / "rec.ts", std::string(1234, 'x'));
    fs::create_directories(m_disk / "Movies");
    WriteAll(m_disk / "Movies/a\\b", "1");  // a backslash is legal on the receiver
    RunResult r = Run({"ls"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Type letter, then the size right-aligned in the next 16 columns ("-" for a folder), two
    // spaces and the name.
    EXPECT_EQ(r.out, "d               -  Movies\n"
                     "-            1234  rec.ts\n");
    r = Run({"ls", "Movies"});
    // The name goes through the escaping checked above, so the backslash is printed doubled.
    EXPECT_EQ(r.out, "-               1  a\\\\b\n");
    // A path to a file lists only that file, not its folder.
    r = Run({"ls", "/rec.ts"});
    EXPECT_EQ(r.out, "-            1234  rec.ts\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST_F(CliTest, DfShowsFreeAndTotalInBytesAndUnits) {
    const RunResult r = Run({"df"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the form is checked, not the figures: two lines, each with an exact byte count and then
    // a decimal size with an optional unit letter.
    EXPECT_TRUE(testing::internal::RE::PartialMatch(
        r.out, testing::internal::RE("^free:  [0-9]+ bytes \\([0-9.]+ [kMGTP]?B\\)\ntotal: [0-9]+ bytes \\([0-9.]+ [kMGTP]?B\\)\n$")))
        << r.out;
}

TEST_F(CliTest, PutThenGetGivesIdenticalFilesAndTrees) {
    // A 100000-byte random file and a tree with an empty file and a nested folder go up and come
    // back; they must match byte for byte.
    const std::string bytes = RandomBytes(100000, 1);
    WriteAll(m_pc / "a.bin", bytes);
    WriteAll(m_pc / "tree/x.txt", "x");
    WriteAll(m_pc / "tree/empty", "");
    WriteAll(m_pc / "tree/sub/deep/y.bin", RandomBytes(70000, 2));

    RunResult r = Run({"put", (m_pc / "a.bin").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(m_disk / "a.bin"), bytes);
    // With -r and target "/", the folder arrives as /tree.
    r = Run({"put", "-r", (m_pc / "tree").string(), "/"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Tree(m_disk / "tree"), Tree(m_pc / "tree"));

    r = Run({"get", "/a.bin", (m_pc / "back.bin").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(m_pc / "back.bin"), bytes);
    fs::create_directories(m_pc / "into");
    r = Run({"get", "-r", "/tree", (m_pc / "into").string()});  // an existing folder: copied into it
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Tree(m_pc / "into/tree"), Tree(m_pc / "tree"));
    // Neither download may leave a temporary file anywhere under m_pc.
    ExpectNoLeftovers(m_pc);

    // Copying a folder needs -r; copying onto an existing receiver file needs --force.
    r = Run({"get", "/tree", (m_pc / "t2").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvane-cli: get /tree: is a folder (use -r to copy it)\n");
    // The local file now reads "new", yet without --force the upload into "/" fails and the
    // receiver keeps the original 100000 bytes.
    WriteAll(m_pc / "a.bin", "new");
    r = Run({"put", (m_pc / "a.bin").string(), "/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadAll(m_disk / "a.bin"), bytes);
    r = Run({"put", "--force", (m_pc / "a.bin").string(), "/"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(m_disk / "a.bin"), "new");
}

TEST_F(CliTest, GetNeverReplacesOrHalfWritesALocalFile) {
    WriteAll(m_disk / "x", "receiver");
    WriteAll(m_pc / "x", "keep");
    // A local file in the way stops get without --force, and its content stays "keep".
    RunResult r = Run({"get", "/x", (m_pc / "x").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(m_pc / "x"), "keep");

    // A copy the receiver refuses midway leaves nothing behind.
    ASSERT_EQ(::mkfifo((m_disk / "pipe").c_str(), 0644), 0);
    // Reading a named pipe on the emulated disk fails. The tool reports this as a refusal with
    // code -1, and the destination must not exist afterwards.
    r = Run({"get", "/pipe", (m_pc / "pipe").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvane-cli: get /pipe: the receiver refused the command (or it was stopped) (-1)\n");
    EXPECT_FALSE(fs::exists(m_pc / "pipe"));
    ExpectNoLeftovers(m_pc);

    // --force replaces the local file and, like the failed run, leaves no temporary file behind.
    r = Run({"get", "--force", "/x", (m_pc / "x").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(m_pc / "x"), "receiver");
    ExpectNoLeftovers(m_pc);
}

TEST_F(CliTest, CopyingTheRootIntoAFolderReplacesNothingWithoutForce) {
    WriteAll(m_disk / "x", "receiver");
    WriteAll(m_disk / "d/y", "receiver y");
    WriteAll(m_pc / "x", "keep");
    // -r of the root into an existing folder merges into it. The clash with x stops the run and x
    // keeps its text. With the short -f, x is replaced and d/y is created.
    RunResult r = Run({"get", "-r", "/", m_pc.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(m_pc / "x"), "keep");
    ExpectNoLeftovers(m_pc);
    r = Run({"get", "-r", "-f", "/", m_pc.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(m_pc / "x"), "receiver");
    EXPECT_EQ(ReadAll(m_pc / "d/y"), "receiver y");
}

TEST_F(CliTest, PutForceKeepsTheReceiversFileUntilTheNewOneIsComplete) {
    WriteAll(m_disk / "rec.ts", "old recording");
    WriteAll(m_pc / "rec.ts", "new recording");
    // A FIFO cannot be sent: it is refused at once, and nothing on the
    // receiver is touched.
    ASSERT_EQ(::mkfifo((m_pc / "pipe").c_str(), 0644), 0);
    // The receiver already holds a "pipe" file. It still reads "old pipe" after the refused
    // upload, so the old file is not removed before a new one is ready.
    WriteAll(m_disk / "pipe", "old pipe");
    RunResult r = Run({"put", "-f", (m_pc / "pipe").string(), "/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadAll(m_disk / "pipe"), "old pipe");
    r = Run({"put", "-f", (m_pc / "rec.ts").string(), "/"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(m_disk / "rec.ts"), "new recording");
    // Exactly rec.ts and pipe remain on the disk.
    EXPECT_EQ(Tree(m_disk).size(), 2u);  // no temporary name left behind
}

TEST(CliTextTest, ProgressFiguresNeverOverflow) {
    // Far more done than the listing said, in almost no time.
    const std::string line = cli::ProgressLine("x", UINT64_MAX, 1, 1e-300, 80);
    EXPECT_NE(line.find("100%"), std::string::npos) << line;
    EXPECT_NE(cli::ProgressLine("x", 5, 0, 0, 80).find("100%"), std::string::npos);
}

TEST(CliTextTest, ProgressLineShowsTimeLeftOfTheFileOrOfTheCountedTree) {
    // 2 MB of 10 MB in 2 s: 1 MB/s, 8 s left.
    EXPECT_EQ(cli::ProgressLine("a.ts", 2000000, 10000000, 2.0, 200),
              "a.ts  2.0 MB / 10.0 MB   20%  1.0 MB/s  0:08 left");
    // The same file as the third of a 30 MB tree of which 10 MB are done.
    cli::TreeProgress tree;
    tree.bKnown = true;
    tree.nFiles = 5;
    tree.nBytes = 30000000;
    tree.nFilesDone = 2;
    tree.nBytesDone = 10000000;
    // Time left comes from the tree: the 10 MB done before plus 2 MB of this file gives 12 MB of
    // 30 MB. 18 MB left at 1 MB/s is 0:18. The file number is files done plus one.
    EXPECT_EQ(cli::ProgressLine("a.ts", 2000000, 10000000, 2.0, 200, &tree),
              "a.ts  2.0 MB / 10.0 MB   20%  1.0 MB/s  0:18 left  file 3 of 5, 12.0 MB / 30.0 MB");
    // On 80 columns the tree's bytes give way, so that the name stays in view.
    EXPECT_EQ(cli::ProgressLine("Evening News.ts", 2000000, 10000000, 2.0, 80, &tree),
              "Evening News.ts  2.0 MB / 10.0 MB   20%  1.0 MB/s  0:18 left  file 3 of 5");
    // No time has passed: no speed and no time left.
    EXPECT_EQ(cli::ProgressLine("a.ts", 0, 10000000, 0.0, 200).find("left"), std::string::npos);
}

TEST(CliTextTest, TreeCountTakesFilesAndLinksToFilesOnly) {
    const fs::path root = fs::temp_directory_path() / ("quorvane-clicount-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sub" / "deeper");
    // a (5 bytes) + b (3) + c (1) + the link to a (5) = 14 bytes in 4 files. The loop link is not
    // followed, so sub's files are not counted twice.
    std::ofstream(root / "a") << "12345";
    std::ofstream(root / "sub" / "b") << "123";
    std::ofstream(root / "sub" / "deeper" / "c") << "1";
    fs::create_symlink(root / "a", root / "sub" / "link-to-a");
    fs::create_directory_symlink(root / "sub", root / "loop");  // not followed
    cli::TreeProgress tree;
    ASSERT_TRUE(cli::CountLocalTree(root.string(), 64, tree));
    EXPECT_EQ(tree.nFiles, 4u);
    EXPECT_EQ(tree.nBytes, 14u);
    ASSERT_TRUE(cli::CountLocalTree(root.string(), 0, tree));  // the top folder only
    EXPECT_EQ(tree.nFiles, 1u);
    // A missing root fails and must leave bKnown false.
    EXPECT_FALSE(cli::CountLocalTree((root / "missing").string(), 64, tree));
    EXPECT_FALSE(tree.bKnown);
    fs::remove_all(root);
}

TEST_F(CliTest, ReceiverNamesThatCouldLeaveTheDestinationAreRefused) {
    WriteAll(m_disk / "f/ok", "1");
    WriteAll(m_disk / "f/..\\..\\evil", "2");
    // The receiver's name holds backslashes and dot-dots. The error shows it escaped, and
    // afterwards only the destination folder exists: neither file was written.
    const RunResult r = Run({"get", "-r", "/f", (m_pc / "f").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvane-cli: get /f/..\\\\..\\\\evil: the receiver's name cannot be used as a name on the PC\n");
    EXPECT_EQ(Tree(m_pc), (std::map<std::string, std::string>{{"f", "<dir>"}}));
}

TEST_F(CliTest, RmMkdirAndMv) {
    WriteAll(m_disk / "t/a/b/file", "1");
    WriteAll(m_disk / "t/top", "2");
    // rm refuses a folder without -r, and with -r deletes it together with everything below it.
    RunResult r = Run({"rm", "/t"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvane-cli: rm /t: is a folder (use -r to delete it)\n");
    r = Run({"rm", "-r", "/t"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(m_disk / "t"));

    r = Run({"mkdir", "/New"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(m_disk / "New"));
    WriteAll(m_disk / "a", "a");
    WriteAll(m_disk / "c", "c");
    r = Run({"mv", "/a", "/New/b"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(m_disk / "New/b"), "a");
    // mv onto an existing name fails with code -1, and the target keeps its content.
    r = Run({"mv", "/c", "/New/b"});  // never replaces
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvane-cli: mv /c /New/b: the receiver refused the command (or it was stopped) (-1)\n");
    EXPECT_EQ(ReadAll(m_disk / "New/b"), "a");
}

TEST_F(CliTest, ErrorsAreOneLineWithANonZeroStatus) {
    // Run-time failures exit with 1 and print a single line holding the receiver's code, -19 for a
    // name missing from the listing. Nothing is created locally.
    RunResult r = Run({"get", "/missing", (m_pc / "m").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quorvane-cli: get /missing: the file is not in the receiver's listing (-19)\n");
    EXPECT_FALSE(fs::exists(m_pc / "m"));
    r = Run({"ls", "/nowhere/x"});
    EXPECT_EQ(r.status, 1);
    // The error names /nowhere, the folder that had to be listed to find x.
    EXPECT_EQ(r.err, "quorvane-cli: ls /nowhere: the receiver refused the command (or it was stopped) (-1)\n");

    // Usage errors.
    WriteAll(m_disk / "keep", "k");
    // Usage errors exit with 2: no command, an unknown command, a missing operand, or format
    // without --yes, which deletes nothing.
    EXPECT_EQ(Run({}).status, 2);
    EXPECT_EQ(Run({"frobnicate"}).status, 2);
    EXPECT_EQ(Run({"mv", "/a"}).status, 2);
    EXPECT_EQ(Run({"format"}).status, 2);
    EXPECT_TRUE(fs::exists(m_disk / "keep"));
    // With --yes, format empties the served folder.
    EXPECT_EQ(Run({"format", "--yes"}).status, 0);
    EXPECT_TRUE(fs::is_empty(m_disk));
    EXPECT_EQ(Run({"--help"}).status, 0);
}

// ------------------------------------------------------------ character sets

namespace {
const std::string kNewsUtf8 = "\xEB\x89\xB4\xEC\x8A\xA4 \xED\x8A\xB9\xEB\xB3\xB4.ts";  // 뉴스 특보.ts
// The same name as the bytes the emulated disk must hold for cp949; the cp1252 pair below works
// the same way.
const std::string kNewsCp949 = "\xB4\xBA\xBD\xBA \xC6\xAF\xBA\xB8.ts";
const std::string kMuellUtf8 = "M\xC3\xBCll.ts";
const std::string kMuell1252 = "M\xFCll.ts";
}  // namespace

TEST_F(CliTest, NamesGoToTheReceiverInItsSetAndComeBackDecoded) {
    struct Case { const char* pCharset; std::string strPc, strReceiver; };
    for (const Case& c : {Case{"cp949", kNewsUtf8, kNewsCp949}, Case{"cp1252", kMuellUtf8, kMuell1252}}) {
        SCOPED_TRACE(c.pCharset);
        // The disk is emptied for each character set, so ls shows only this case's file.
        fs::remove_all(m_disk);
        fs::create_directories(m_disk);
        WriteAll(m_pc / "out" / c.strPc, "rec " + c.strPc);
        RunResult r = Run({"--charset", c.pCharset, "put", (m_pc / "out" / c.strPc).string(), "/"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The file is stored under the encoded bytes only, never under the UTF-8 name.
        EXPECT_EQ(ReadAll(m_disk / c.strReceiver), "rec " + c.strPc);
        EXPECT_FALSE(fs::exists(m_disk / c.strPc));
        r = Run({"--charset", c.pCharset, "ls"});
        // The content is "rec " plus the name, so its size is 4 + the name's bytes. For the 8-byte
        // UTF-8 name of the cp1252 case that is 12, printed as "- ", 13 spaces and "12".
        EXPECT_EQ(r.out, "- " + std::string(15 - std::to_string(4 + c.strPc.size()).size(), ' ') +
                             std::to_string(4 + c.strPc.size()) + "  " + c.strPc + "\n");
        // Back into a new PC folder under the UTF-8 name, by tree and by name.
        r = Run({"--charset", c.pCharset, "get", "-r", "/", (m_pc / "back").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Tree(m_pc / "back"), (std::map<std::string, std::string>{{c.strPc, "rec " + c.strPc}}));
        r = Run({"--charset", c.pCharset, "get", "/" + c.strPc, (m_pc / "one").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadAll(m_pc / "one"), "rec " + c.strPc);
        fs::remove_all(m_pc / "back");
        fs::remove(m_pc / "one");
    }
}

TEST_F(CliTest, TheEscapedFormLsPrintsIsAcceptedBack) {
    WriteAll(m_disk / "dir" / kNewsCp949, "news");
    // Under UTF-8 the CP949 bytes do not decode; ls prints them escaped.
    RunResult r = Run({"--charset", "utf-8", "ls", "/dir"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Bytes that do not decode are shown as \xNN escapes; the rest are printed as they are.
    const std::string strShown = "\\xB4\\xBA\\xBD\\xBA \xC6\xAF\\xBA\\xB8.ts";
    EXPECT_EQ(r.out, "-               4  " + strShown + "\n");
    // The escaped text given back as a path names the original file, for get, mv and rm alike.
    r = Run({"--charset", "utf-8", "get", "/dir/" + strShown, (m_pc / "copy.ts").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(m_pc / "copy.ts"), "news");
    r = Run({"--charset", "utf-8", "mv", "/dir/" + strShown, "/dir/" + strShown + "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"--charset", "utf-8", "rm", "/dir/" + strShown + "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(m_disk / "dir"));
}

TEST_F(CliTest, ANameTheSetCannotHoldIsRefusedAndTheRestGoesOn) {
    WriteAll(m_pc / "one" / kNewsUtf8, "k");
    RunResult r = Run({"--charset", "cp1252", "put", (m_pc / "one" / kNewsUtf8).string(), "/"});
    EXPECT_EQ(r.status, 1);
    // A name the set cannot encode is refused before anything is sent, and the disk stays empty.
    EXPECT_EQ(r.err, "quorvane-cli: put " + (m_pc / "one" / kNewsUtf8).string() +
                         ": the receiver's character set (cp1252) cannot hold this name; nothing was sent\n");
    EXPECT_TRUE(fs::is_empty(m_disk));
    // In a tree, the other names are still sent.
    WriteAll(m_pc / "tree" / kMuellUtf8, "m");
    WriteAll(m_pc / "tree" / kNewsUtf8, "k");
    WriteAll(m_pc / "tree" / "z.ts", "z");
    // Inside -r the failure is reported and the status is 1, but the other two files are still
    // stored, kMuellUtf8 under the bytes of kMuell1252.
    r = Run({"--charset", "cp1252", "put", "-r", (m_pc / "tree").string(), "/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot hold this name"), std::string::npos) << r.err;
    EXPECT_EQ(Tree(m_disk), (std::map<std::string, std::string>{
                                {"tree", "<dir>"}, {"tree/" + kMuell1252, "m"}, {"tree/z.ts", "z"}}));
}

TEST_F(CliTest, TheLimitCountsTheReceiversBytes) {
    std::string str29;
    // 29 characters at 2 bytes each make 58 bytes in CP949, within the limit of 59. With 30
    // characters it is 60 bytes. In UTF-8 they would be 87 and 90, so the limit is applied to the
    // encoded name.
    for (int i = 0; i < 29; ++i) str29 += "\xEA\xB0\x80";  // 가: 2 bytes in CP949, 3 in UTF-8
    const std::string str30 = str29 + "\xEA\xB0\x80";
    WriteAll(m_pc / str29, "29");
    WriteAll(m_pc / str30, "30");
    RunResult r = Run({"--charset", "cp949", "put", (m_pc / str29).string(), "/"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run({"--charset", "cp949", "put", (m_pc / str30).string(), "/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("longer than the receiver's limit of 59 bytes"), std::string::npos) << r.err;
    r = Run({"--charset", "cp949", "mkdir", "/" + str30});
    EXPECT_EQ(r.status, 1);
    // Only the 29-character file exists, so mkdir of the 30-character name created nothing. Its
    // stored name is 58 bytes long, the encoded length.
    ASSERT_EQ(std::distance(fs::directory_iterator(m_disk), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::directory_iterator(m_disk)->path().filename().string().size(), 58u);
}
