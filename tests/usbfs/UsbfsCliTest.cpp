// quorvane-cli on the real USB path: the built tool, without --emulate,
// against the software receiver on usbfs. A node the user may not open, and
// a receiver pulled out in the middle of a copy.
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <thread>

#include "EmulatedReceiver.h"
#include "UsbfsTestSupport.h"
#include "UsbfsTestbed.h"

using namespace usbfs_test;

namespace {

struct RunResult {
    int nStatus = -1;        // exit status; -1 when it did not exit by itself
    bool bTimedOut = false;  // still running at the deadline, then killed
    std::string strOut;
    std::string strErr;
};

// Runs quorvane-cli with the arguments, collecting its output; a run past
// the deadline is killed and reported as timed out.
RunResult RunCli(const std::vector<std::string>& vecArgs, int nDeadlineMs = 20000) {
    RunResult r;
    int aOut[2], aErr[2];
    if (::pipe2(aOut, O_CLOEXEC) != 0 || ::pipe2(aErr, O_CLOEXEC) != 0) return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(aOut[1], 1);
        ::dup2(aErr[1], 2);
        std::vector<char*> vecArgv;
        vecArgv.push_back(const_cast<char*>(QUORVANE_CLI));
        for (const std::string& s : vecArgs) vecArgv.push_back(const_cast<char*>(s.c_str()));
        vecArgv.push_back(nullptr);
        ::execv(QUORVANE_CLI, vecArgv.data());
        ::_exit(127);
    }
    ::close(aOut[1]);
    ::close(aErr[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nDeadlineMs);
    pollfd aPoll[2] = {{aOut[0], POLLIN, 0}, {aErr[0], POLLIN, 0}};
    int nOpen = 2;
    while (nOpen > 0) {
        const auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (nLeft.count() <= 0) {
            r.bTimedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(aPoll, 2, int(nLeft.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (aPoll[i].fd < 0 || aPoll[i].revents == 0) continue;
            char aBuf[4096];
            const ssize_t n = ::read(aPoll[i].fd, aBuf, sizeof aBuf);
            if (n > 0) {
                (i == 0 ? r.strOut : r.strErr).append(aBuf, size_t(n));
            } else {
                ::close(aPoll[i].fd);
                aPoll[i].fd = -1;
                --nOpen;
            }
        }
    }
    for (const pollfd& p : aPoll)
        if (p.fd >= 0) ::close(p.fd);
    int nWait = 0;
    ::waitpid(pid, &nWait, 0);
    if (!r.bTimedOut && WIFEXITED(nWait)) r.nStatus = WEXITSTATUS(nWait);
    return r;
}

class UsbfsCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_disk = TestFolder("disk");
        m_local = TestFolder("local");
        m_pBed = std::make_unique<CUsbfsTestbed>(m_disk.string());
        m_nDev = m_pBed->AddDevice(ReceiverSpec(1, 4, 0x0200));
    }

    void TearDown() override {
        m_pBed.reset();
        fs::remove_all(m_disk);
        fs::remove_all(m_local);
    }

    fs::path m_disk;
    fs::path m_local;
    std::unique_ptr<CUsbfsTestbed> m_pBed;
    size_t m_nDev = 0;
};

}  // namespace

// The device node refuses the user (no udev rule gives access): the tool
// says so and how to mend it, and fails. Both ways a node can refuse:
// readable but not writable (libusb opens it read-only, usbfs then refuses
// every request: the link ends with -4), and not readable at all (libusb
// does not list it: -2, and the kernel's device list tells it is there).
TEST_F(UsbfsCliTest, NodeWithoutAccessGivesTheUdevHint) {
    ASSERT_TRUE(DropFileAccessOverride());
    for (mode_t mode : {mode_t(0444), mode_t(0000)}) {
        SCOPED_TRACE(mode);
        m_pBed->SetNodeMode(m_nDev, mode);
        const RunResult r = RunCli({"ls", "/"});
        EXPECT_FALSE(r.bTimedOut);
        EXPECT_EQ(r.nStatus, 1);
        EXPECT_NE(r.strErr.find("udev rule"), std::string::npos) << r.strErr;
        EXPECT_TRUE(r.strOut.empty()) << r.strOut;
    }
    // With access, the same command works.
    m_pBed->SetNodeMode(m_nDev, 0664);
    const RunResult r = RunCli({"ls", "/"});
    EXPECT_EQ(r.nStatus, 0) << r.strErr;
}

// Another program (the window, a mount) holds the receiver's interface: the
// tool says that the receiver is in use, not that access is missing. The
// kernel refuses the configuration then; taken just after it, the claim.
TEST_F(UsbfsCliTest, AReceiverHeldByAnotherProgramIsReportedAsInUse) {
    const int fdOther = ::open(m_pBed->NodePath(m_nDev).c_str(), O_RDWR);
    ASSERT_GE(fdOther, 0);
    unsigned nInterface = 0;
    ASSERT_EQ(::ioctl(fdOther, USBDEVFS_CLAIMINTERFACE, &nInterface), 0);
    RunResult r = RunCli({"ls", "/"});
    EXPECT_EQ(r.nStatus, 1);
    EXPECT_NE(r.strErr.find("in use by another program"), std::string::npos) << r.strErr;
    EXPECT_EQ(r.strErr.find("udev rule"), std::string::npos) << r.strErr;
    ::close(fdOther);
    m_pBed->GrabInterfaceAfterConfiguration(m_nDev);
    r = RunCli({"ls", "/"});
    EXPECT_EQ(r.nStatus, 1);
    EXPECT_NE(r.strErr.find("in use by another program"), std::string::npos) << r.strErr;
    m_pBed.reset();
    m_pBed = std::make_unique<CUsbfsTestbed>(m_disk.string());
    m_nDev = m_pBed->AddDevice(ReceiverSpec(1, 4, 0x0200));
    r = RunCli({"ls", "/"});
    EXPECT_EQ(r.nStatus, 0) << r.strErr;
}

// The receiver leaves the bus in the middle of a 5 MB get: the tool ends
// with an error that says what failed instead of waiting, and leaves no
// partial file. Plugged in again, it works.
TEST_F(UsbfsCliTest, ReceiverPulledDuringGetFailsClearlyAndWorksWhenBack) {
    const std::string strBytes = RandomBytes(5 * 1024 * 1024, 11);
    WriteAll(m_disk / "big.ts", strBytes);
    m_pBed->Receiver().SetRecordData(false);

    m_pBed->RemoveAtTransfer(m_nDev, 200);  // about a third of the way through
    RunResult r = RunCli({"get", "/big.ts", m_local.string()});
    EXPECT_FALSE(r.bTimedOut);
    EXPECT_EQ(r.nStatus, 1);
    EXPECT_NE(r.strErr.find("quorvane-cli: get"), std::string::npos) << r.strErr;
    EXPECT_TRUE(fs::is_empty(m_local));

    m_pBed->ReAddDevice(m_nDev, 5);
    r = RunCli({"get", "/big.ts", m_local.string()});
    EXPECT_EQ(r.nStatus, 0) << r.strErr;
    EXPECT_TRUE(ReadAll(m_local / "big.ts") == strBytes);
}
