// What the count before a job costs for a tree of 10,000 files, both ways:
// Download walks the PC folders, Upload lists the receiver's through the
// emulated receiver, with an unlimited bus and with the demo's USB 2.0 bus
// (200 us per transaction, 25 MB/s). Runs only with QUORVANE_BENCH=1; prints
// its figures and asserts no time.
#include "TransferTestSupport.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AppSettings.h"
#include "Catalogue.h"
#include "EmulatedReceiver.h"
#include "ReceiverLink.h"
#include "StbDlg.h"
#include "TransferJob.h"

namespace fs = std::filesystem;

namespace
{

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

using TransferCountBench = CTransferWindowTest;

TEST_F(TransferCountBench, CountOfATenThousandFileTreeBothWays)
{
    const char* pEnv = std::getenv("QUORVANE_BENCH");
    if (pEnv == nullptr || std::string(pEnv) != "1")
        GTEST_SKIP() << "set QUORVANE_BENCH=1 to run";

    for (const fs::path& top : {m_host / "tree", m_device / "tree"})
    {
        for (int d = 0; d < kFolders; ++d)
        {
            const fs::path folder = top / ("folder" + std::to_string(d));
            fs::create_directories(folder);
            for (int f = 0; f < kFilesPerFolder; ++f)
                std::ofstream(folder / ("recording" + std::to_string(f) + ".ts")) << "x";
        }
    }

    auto time = [](const char* pszWhat, const std::function<bool(uint64_t&, uint64_t&)>& count) {
        uint64_t nFiles = 0, nBytes = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(count(nFiles, nBytes));
        const double fMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(nFiles, uint64_t(kFolders) * kFilesPerFolder);
        std::printf("%-52s %8.1f ms (%llu files)\n", pszWhat, fMs, static_cast<unsigned long long>(nFiles));
    };
    // The bare references, in the same run: a plain walk of the PC tree with
    // the size of each file, and the link listing each receiver folder.
    auto walkPc = [&](uint64_t& nFiles, uint64_t& nBytes) {
        for (const auto& entry : fs::recursive_directory_iterator(m_host / "tree"))
        {
            if (entry.is_regular_file())
            {
                ++nFiles;
                nBytes += entry.file_size();
            }
        }
        return true;
    };
    auto listReceiver = [&](uint64_t& nFiles, uint64_t& /*nBytes*/) {
        for (int d = 0; d < kFolders; ++d)
        {
            if (m_link.ChangeDir("/tree/folder" + std::to_string(d)) < 0 || m_link.GetDirList() < 0)
                return false;
            nFiles += m_link.ListedCount();
        }
        return m_link.ChangeDir("/") >= 0 && m_link.GetDirList() >= 0;
    };

    ShowPanes(m_host);
    Select(m_pMain->m_listHost, {"tree"});
    Select(m_pMain->m_listDevice, {"tree"});
    CStbDlg* pMain = m_pMain;
    time("Download count (PC folders)", [&](uint64_t& n, uint64_t& b) { return CountDownloadTotals(pMain, n, b); });
    time("  plain walk of the PC tree", walkPc);
    time("Upload count (receiver listings, unlimited bus)",
         [&](uint64_t& n, uint64_t& b) { return CountUploadTotals(pMain, n, b) == EUploadCount::Counted; });
    time("  bare link listings, unlimited bus", listReceiver);
    m_pEmulator->SetBusSpeed(std::chrono::microseconds(200), 25000000);
    time("Upload count (receiver listings, USB 2.0 demo bus)",
         [&](uint64_t& n, uint64_t& b) { return CountUploadTotals(pMain, n, b) == EUploadCount::Counted; });
    time("  bare link listings, USB 2.0 demo bus", listReceiver);
}

}  // namespace
