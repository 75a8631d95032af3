// The usbfs side of the software receiver: a umockdev testbed with USB
// device nodes, and the answers to libusb's ioctls on them.
#include "UsbfsTestbed.h"

#include <dirent.h>
#include <linux/capability.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "EmulatedReceiver.h"

namespace {

// Endpoint addresses of the receiver's two bulk endpoints. Bit 0x80 marks the IN direction, which
// Submit tests, and a bulk URB to any other endpoint is refused with ENOENT.
constexpr int kEpOut = 0x01;
constexpr int kEpIn = 0x81;
// The only interface number and configuration value the receiver's descriptors declare. Claim,
// release, set-interface and set-configuration requests for other numbers are refused.
constexpr unsigned kInterface = 0;
constexpr unsigned kConfiguration = 1;
constexpr uint8_t kVendorRequest = 0x40;  // type bits of bmRequestType
// Bits 5 and 6 of bmRequestType select the request type. Control masks them with this value and
// passes on only requests whose masked value equals kVendorRequest.
constexpr uint8_t kTypeMask = 0x60;

// Writes low byte first, as USB descriptors are little-endian; 0x0200 becomes 00 02.
void PutLe16(std::vector<uint8_t>& vec, uint16_t n) {
    vec.push_back(uint8_t(n));
    vec.push_back(uint8_t(n >> 8));
}

// The device descriptor and the one configuration, as read from the node.
std::vector<uint8_t> Descriptors(const UsbfsDeviceSpec& spec, bool bRootHub) {
    // Builds an 18-byte device descriptor followed by one configuration block. This is what libusb
    // reads from the node to learn bcdUSB and the vendor and product ids.
    std::vector<uint8_t> vec = {18, 1};
    PutLe16(vec, spec.bcdUSB);
    // A root hub reports device class 9 and protocol 1, and other devices report 0. Control
    // endpoint 0 always gets a maximum packet of 64.
    vec.insert(vec.end(), {uint8_t(bRootHub ? 9 : 0), 0, uint8_t(bRootHub ? 1 : 0), 64});
    PutLe16(vec, spec.idVendor);
    PutLe16(vec, spec.idProduct);
    PutLe16(vec, 0x0100);                  // bcdDevice
    vec.insert(vec.end(), {1, 2, 0, 1});  // strings, one configuration
    // The bulk maximum packet follows bcdUSB: 0x0200 gives 512 and 0x0110 gives 64.
    const uint16_t nPacket = spec.bcdUSB >= 0x0200 ? 512 : 64;
    if (bRootHub) {
        // The total length 25 is the 9-byte configuration, 9-byte interface and 7-byte endpoint
        // descriptors, ending with a single endpoint on address 0x81.
        vec.insert(vec.end(), {9, 2, 25, 0, 1, 1, 0, 0xE0, 0});
        vec.insert(vec.end(), {9, 4, 0, 0, 1, 9, 0, 0, 0});
        vec.insert(vec.end(), {7, 5, 0x81, 3, 4, 0, 12});
        return vec;
    }
    // The total length 32 is 9 + 9 + 7 + 7 bytes, for the configuration, interface and two
    // endpoints. The configuration value is kConfiguration, the one SETCONFIGURATION accepts.
    vec.insert(vec.end(), {9, 2, 32, 0, 1, uint8_t(kConfiguration), 0, 0xC0, 50});
    // Interface kInterface, alternate setting 0, two endpoints and class 0xFF.
    vec.insert(vec.end(), {9, 4, uint8_t(kInterface), 0, 2, 0xFF, 0, 0, 0});
    // Endpoint type 2 is bulk. The OUT and IN endpoints share the packet size chosen above.
    vec.insert(vec.end(), {7, 5, uint8_t(kEpOut), 2});
    PutLe16(vec, nPacket);
    vec.push_back(0);
    vec.insert(vec.end(), {7, 5, uint8_t(kEpIn), 2});
    PutLe16(vec, nPacket);
    vec.push_back(0);
    return vec;
}

// Writes two digits per byte, so {0x12, 0x01} becomes "1201". The three-character buffer holds the
// two digits and the terminator.
std::string Hex(const std::vector<uint8_t>& vec) {
    std::string str;
    char sz[3];
    for (uint8_t b : vec) {
        std::snprintf(sz, sizeof sz, "%02X", b);  // umockdev reads upper-case hex only
        str += sz;
    }
    return str;
}

// Formats one int into a 64-byte buffer, so longer results are cut short. For example, "/%03d"
// with 5 gives "/005".
std::string Format(const char* pFormat, int n) {
    char sz[64];
    std::snprintf(sz, sizeof sz, pFormat, n);
    return sz;
}

// Only the vendor and product ids count. A device one product id off gets stalled control requests
// and bulk transfers that are never answered.
bool IsReceiver(const UsbfsDeviceSpec& spec) {
    return spec.idVendor == RECEIVER_VID && spec.idProduct == RECEIVER_PID;
}

// A reference to a GObject, released with the holder.
template <typename T>
class CRef {
public:
    // Holds one GObject reference per holder. The default instance holds nothing, and assigning it
    // releases the old reference.
    CRef() = default;
    // Takes a reference of its own rather than adopting the caller's; null is allowed.
    explicit CRef(T* p) : m_p(p) {
        if (m_p) g_object_ref(m_p);
    }
    ~CRef() {
        if (m_p) g_object_unref(m_p);
    }
    CRef(const CRef& o) : CRef(o.m_p) {}
    // Copy and swap: tmp ends up with the old pointer and unreferences it when it leaves scope.
    // Assigning a holder to itself leaves the count unchanged.
    CRef& operator=(const CRef& o) {
        CRef tmp(o);
        std::swap(m_p, tmp.m_p);
        return *this;
    }
    T* Get() const { return m_p; }

private:
    T* m_p = nullptr;
};

}  // namespace

// Keeps all of the testbed's state. Handle runs for each ioctl and every public method locks the
// same mutex, so Plug, Unplug and the other helpers are always entered with the lock held.
struct CUsbfsTestbed::Impl {
    // One device node, root hubs included.
    struct Device {
        // Identity and node name. ReAddDevice changes nDevNum and with it the node path.
        UsbfsDeviceSpec spec;
        bool bRootHub = false;
        // Numbered per bus from 1 in order of adding. The sysfs path uses the port, so it stays
        // the same when ReAddDevice changes the device number.
        int nPort = 0;           // port on its bus's root hub
        // The same number the public methods take, since AddDevice sets it to the device's
        // position in vecAdded.
        size_t nEngine = 0;      // index in the engine's device list
        bool bPresent = true;
        uint64_t nGeneration = 0;  // changes with every plug-in
        // Applied to the node file at every Plug. FileOf reads its owner-write bit.
        mode_t mode = 0664;
        // Counts down on bulk IN submits only. The IN transfer on which it reaches zero is left
        // pending, and later ones are served.
        int nStallIn = 0;
        // Counts down on bulk submits of either direction. The submit on which it reaches zero
        // unplugs the device and gets ENODEV.
        int nRemoveAt = 0;
        // Counts submits that got past the claim and removal checks, whether or not the device
        // answered.
        int nTransfers = 0;
        // The next successful SETCONFIGURATION sets bHeldElsewhere, so the claim that follows it
        // is refused.
        bool bGrabAfterConfiguration = false;
        bool bHeldElsewhere = false;  // a driver outside this testbed holds the interface
        CRef<UMockdevIoctlClient> claimOwner;  // the open file that holds the interface
    };

    // One open file of a node, as usbfs keeps it.
    struct OpenFile {
        // Index into devices, or devices.size() when no present node matched at the first request.
        // Handle then answers ENODEV.
        size_t nDevice = 0;
        // The device's generation at the first request. After an unplug and plug the numbers
        // differ, so the old file keeps getting ENODEV even where the node name matches again.
        uint64_t nGeneration = 0;
        // Decided once, at the client's first request. A later SetNodeMode does not change it.
        bool bReadOnly = false;
        std::deque<CRef<UMockdevIoctlData>> completed;  // URBs to reap, oldest first
        std::vector<CRef<UMockdevIoctlData>> pending;   // URBs the device has not answered
    };

    // Strictness is set before any node exists. The ioctl signal carries this as its data, so the
    // handler must be unreferenced before Impl goes, which the destructor does.
    explicit Impl(const std::string& strRoot) : receiver(strRoot) {
        receiver.SetStrict(true);  // a real bulk-only device keeps what the host did not read
        pTestbed = umockdev_testbed_new();
        pHandler = umockdev_ioctl_base_new();
        g_signal_connect(pHandler, "handle-ioctl", G_CALLBACK(OnIoctl), this);
        // USB with no bus yet: the folder exists, as on a machine without
        // USB controllers, so a rescan finds no bus rather than an error.
        gchar* pRoot = umockdev_testbed_get_root_dir(pTestbed);
        g_mkdir_with_parents((std::string(pRoot) + "/dev/bus/usb").c_str(), 0755);
        g_free(pRoot);
    }

    // Releases the files' and claim owners' client references under the lock before dropping the
    // testbed and handler. clientRefs is released afterwards, with the members.
    ~Impl() {
        {
            std::lock_guard lock(mutex);
            files.clear();
            for (auto& dev : devices) dev.claimOwner = CRef<UMockdevIoctlClient>();
        }
        g_object_unref(pTestbed);  // removes the testbed and stops its ioctl thread
        g_object_unref(pHandler);
    }

    CEmulatedReceiver receiver;
    UMockdevTestbed* pTestbed = nullptr;
    UMockdevIoctlBase* pHandler = nullptr;

    mutable std::mutex mutex;
    // Grows by push_back only, so indices stay valid. A Device reference can move with the next
    // push_back, which is why AddDevice plugs devices.back() straight after pushing.
    std::vector<Device> devices;        // root hubs and the added devices
    // Maps the public device number to its index in devices. Removed devices keep their entry.
    std::vector<size_t> vecAdded;       // index in devices of each added device
    // Last port given on each bus; the first device added to a bus gets port 1.
    std::map<int, int> mapBusPorts;     // ports given on each bus
    // Keyed by client pointer. clientRefs keeps each client alive while its entry exists, so the
    // key cannot be reused by a new client.
    std::map<UMockdevIoctlClient*, OpenFile> files;
    std::map<UMockdevIoctlClient*, CRef<UMockdevIoctlClient>> clientRefs;
    // Hex codes of ioctls that no case handles. Test TearDown expects this list to be empty.
    std::vector<std::string> vecUnknown;

    // Bus 2 and device 5 give "/dev/bus/usb/002/005". This is the path the program under test
    // opens.
    static std::string NodeName(const UsbfsDeviceSpec& spec) {
        return Format("/dev/bus/usb/%03d", spec.nBus) + Format("/%03d", spec.nDevNum);
    }

    // A root hub on bus 2 gives ".../usb2", and a device on port 3 of it gives ".../usb2/2-3".
    static std::string SysPath(const Device& dev) {
        std::string str = "/sys/devices/pci0000:00/0000:00:14.0" + Format("/usb%d", dev.spec.nBus);
        if (!dev.bRootHub) str += Format("/%d", dev.spec.nBus) + Format("-%d", dev.nPort);
        return str;
    }

    // Puts the device's sysfs entry and node into the testbed and attaches
    // the ioctl handler to the node.
    void Plug(Device& dev) {
        // Builds a umockdev record: P is the sysfs path without "/sys", N is the node without
        // "/dev/" plus its bytes, then properties and attributes. Version 0x0200 prints as "
        // 2.00", and bus 1 with device 3 gets the minor 0*128 + 2 = 2.
        const std::string strNode = NodeName(dev.spec);
        const UsbfsDeviceSpec& s = dev.spec;
        char szIds[128];
        std::snprintf(szIds, sizeof szIds, "A: idVendor=%04x\nA: idProduct=%04x\nA: version=%2x.%02x\n",
                      s.idVendor, s.idProduct, s.bcdUSB >> 8, s.bcdUSB & 0xFF);
        std::string strRecord = "P: " + SysPath(dev).substr(4) + "\n" + "N: " + strNode.substr(5) + "=" +
                                Hex(Descriptors(s, dev.bRootHub)) + "\n" + "E: SUBSYSTEM=usb\n" +
                                "E: DEVTYPE=usb_device\n" + "E: DEVNAME=" + strNode + "\n" +
                                Format("E: BUSNUM=%03d\n", s.nBus) + Format("E: DEVNUM=%03d\n", s.nDevNum) +
                                szIds + "A: bcdDevice=0100\n" + Format("A: busnum=%d\n", s.nBus) +
                                Format("A: devnum=%d\n", s.nDevNum) +
                                (s.bcdUSB >= 0x0200 ? "A: speed=480\n" : "A: speed=12\n") +
                                "A: bNumConfigurations=1\nA: bConfigurationValue=1\n" +
                                Format("A: dev=189:%d\n", (s.nBus - 1) * 128 + s.nDevNum - 1);
        // When adding fails, the device stays marked absent with its generation unchanged. A
        // failed attach only logs and goes on, so the node exists without answers.
        GError* pError = nullptr;
        if (!umockdev_testbed_add_from_string(pTestbed, strRecord.c_str(), &pError)) {
            std::fprintf(stderr, "usbfs testbed: cannot add %s: %s\n", strNode.c_str(), pError->message);
            g_error_free(pError);
            return;
        }
        if (!umockdev_testbed_attach_ioctl(pTestbed, strNode.c_str(), pHandler, &pError)) {
            std::fprintf(stderr, "usbfs testbed: cannot attach to %s: %s\n", strNode.c_str(), pError->message);
            g_error_free(pError);
        }
        // The generation is bumped only after a successful add, which makes every file opened
        // before this plug stale. The mode is applied afterwards because the testbed created the
        // node file.
        dev.bPresent = true;
        ++dev.nGeneration;
        ::chmod(NodeFile(dev).c_str(), dev.mode);
        UpdateReceiverPower();
    }

    // The engine is one receiver behind every node with the receiver's
    // identifiers: it has power while one of them is plugged in, and loses
    // its state (open file, current folder, unread data) when the last goes.
    void UpdateReceiverPower() {
        bool bAny = false;
        for (const Device& dev : devices) bAny = bAny || (dev.bPresent && !dev.bRootHub && IsReceiver(dev.spec));
        receiver.SetUnplugged(!bAny);
    }

    // Does nothing for a device already out. Drops any claim, so a re-plugged device starts
    // unclaimed, and unlinks the node, so descriptors still open on it read as "(deleted)".
    void Unplug(Device& dev) {
        if (!dev.bPresent) return;
        dev.bPresent = false;
        dev.claimOwner = CRef<UMockdevIoctlClient>();
        const std::string strFile = NodeFile(dev);
        umockdev_testbed_remove_device(pTestbed, SysPath(dev).c_str());
        ::unlink(strFile.c_str());  // the node goes with the device
        UpdateReceiverPower();
    }

    // The node's real file under the testbed root, used for chmod, unlink and matching
    // /proc/self/fd links. NodeName is the /dev path as opened.
    std::string NodeFile(const Device& dev) const {
        gchar* pRoot = umockdev_testbed_get_root_dir(pTestbed);
        std::string str = std::string(pRoot) + NodeName(dev.spec);
        g_free(pRoot);
        return str;
    }

    // Adds the root hub of a bus that has none yet.
    void EnsureRootHub(int nBus) {
        // Only one root hub is added per bus, always with device number 1. An added device given
        // number 1 on that bus would share the hub's node name.
        for (const Device& dev : devices)
            if (dev.bRootHub && dev.spec.nBus == nBus) return;
        Device hub;
        hub.bRootHub = true;
        hub.spec = UsbfsDeviceSpec{nBus, 1, 0x1d6b, 0x0002, 0x0200};
        devices.push_back(hub);
        Plug(devices.back());
    }

    // The engine's device list follows the added devices, in order.
    void UpdateEngine() {
        // Engine index is the position in vecAdded, and the engine's bus is zero-based (nBus - 1).
        // Removed devices stay listed, so no engine index shifts.
        std::vector<EmuDeviceSpec> vec;
        for (size_t n : vecAdded) {
            const UsbfsDeviceSpec& s = devices[n].spec;
            vec.push_back(EmuDeviceSpec{s.nBus - 1, s.idVendor, s.idProduct, s.bcdUSB});
        }
        receiver.SetDevices(vec);
    }

    // ---- the ioctls ----

    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* pClient, gpointer pData) {
        // Claims every ioctl on attached nodes. Each path through Handle ends in exactly one Done,
        // which completes the client's call.
        static_cast<Impl*>(pData)->Handle(pClient);
        return TRUE;
    }

    // The open file a client stands for; created at its first request.
    OpenFile& FileOf(UMockdevIoctlClient* pClient) {
        // Files of clients that have disconnected are dropped only here, when a client not seen
        // before makes its first request.
        auto it = files.find(pClient);
        if (it != files.end()) return it->second;
        // Forget the files closed since (every rescan opens each node once).
        for (auto itFile = files.begin(); itFile != files.end();) {
            if (umockdev_ioctl_client_get_connected(itFile->first)) {
                ++itFile;
                continue;
            }
            clientRefs.erase(itFile->first);
            itFile = files.erase(itFile);
        }
        OpenFile file;
        const std::string strNode = umockdev_ioctl_client_get_devnode(pClient);
        // devices.size() marks "no present node of that name", for example a client that opened a
        // node just removed.
        file.nDevice = devices.size();
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].bPresent && NodeName(devices[i].spec) == strNode) {
                file.nDevice = i;
                file.nGeneration = devices[i].nGeneration;
                // Opened while the owner could not write: a read-only file.
                file.bReadOnly = (devices[i].mode & S_IWUSR) == 0;
            }
        }
        clientRefs.emplace(pClient, CRef<UMockdevIoctlClient>(pClient));
        return files.emplace(pClient, std::move(file)).first->second;
    }

    // The interface is free for this file, or already its own; usbfs claims
    // it on the file's behalf for a transfer or a set interface.
    bool ClaimFor(Device& dev, UMockdevIoctlClient* pClient) {
        // A successful check makes this client the owner, so a bulk transfer claims the interface
        // implicitly, as usbfs does.
        if (HeldByOther(dev, pClient)) return false;
        dev.claimOwner = CRef<UMockdevIoctlClient>(pClient);
        return true;
    }

    // Another file that is still open holds the interface.
    static bool HeldByOther(const Device& dev, UMockdevIoctlClient* pClient) {
        if (dev.bHeldElsewhere) return true;
        UMockdevIoctlClient* pOwner = dev.claimOwner.Get();
        // An owner whose file has been closed no longer counts, so its leftover claim passes to
        // the next file that asks.
        return pOwner && pOwner != pClient && umockdev_ioctl_client_get_connected(pOwner);
    }

    // Resolves the ioctl's argument structure in local memory.
    static void* Arg(UMockdevIoctlData* pArg, size_t nSize, UMockdevIoctlData** ppData = nullptr) {
        // Copies nSize bytes at offset 0 of the argument from the client's memory. Returns null on
        // failure, which callers answer with EFAULT. ppData returns the data object for resolving
        // pointers nested in it.
        GError* pError = nullptr;
        UMockdevIoctlData* pData = umockdev_ioctl_data_resolve(pArg, 0, nSize, &pError);
        if (pError) g_error_free(pError);
        if (ppData) *ppData = pData;
        return pData ? pData->data : nullptr;
    }

    void Handle(UMockdevIoctlClient* pClient) {
        const unsigned long nRequest = umockdev_ioctl_client_get_request(pClient);
        UMockdevIoctlData* pArg = umockdev_ioctl_client_get_arg(pClient);
        std::lock_guard lock(mutex);
        OpenFile& file = FileOf(pClient);
        auto Done = [pClient](long nResult, int nErrno) { umockdev_ioctl_client_complete(pClient, nResult, nErrno); };
        if (file.nDevice >= devices.size()) return Done(-1, ENODEV);
        Device& dev = devices[file.nDevice];
        // Checks run in this order: unknown node, then stale generation, then read-only. The
        // read-only check comes before the switch, so even CONNECTINFO fails with EPERM on such a
        // file.
        if (!dev.bPresent || dev.nGeneration != file.nGeneration) return Done(-1, ENODEV);
        // usbfs serves no request at all on a file opened read-only.
        if (file.bReadOnly) return Done(-1, EPERM);

        switch (nRequest) {
        case USBDEVFS_CONNECTINFO: {
            auto* p = static_cast<usbdevfs_connectinfo*>(Arg(pArg, sizeof(usbdevfs_connectinfo)));
            if (!p) return Done(-1, EFAULT);
            p->devnum = unsigned(dev.spec.nDevNum);
            p->slow = 0;
            return Done(0, 0);
        }
        case USBDEVFS_IOCTL:  // a request to the interface's driver: none is bound
            return Done(-1, ENOTTY);
        // Accepts kConfiguration, 0 or -1 and nothing else. Root hubs are refused outright.
        case USBDEVFS_SETCONFIGURATION: {
            auto* p = static_cast<unsigned*>(Arg(pArg, sizeof(unsigned)));
            if (!p) return Done(-1, EFAULT);
            if (dev.bRootHub || (*p != kConfiguration && *p != 0 && int(*p) != -1)) return Done(-1, EINVAL);
            // usbfs leaves the configuration alone while any interface is
            // claimed, by this file or another.
            if (dev.bHeldElsewhere ||
                (dev.claimOwner.Get() && umockdev_ioctl_client_get_connected(dev.claimOwner.Get())))
                return Done(-1, EBUSY);
            // The grab takes effect only after this configuration has succeeded, so the claim that
            // follows gets EBUSY.
            if (dev.bGrabAfterConfiguration) dev.bHeldElsewhere = true;
            return Done(0, 0);
        }
        case USBDEVFS_CLAIMINTERFACE: {
            auto* p = static_cast<unsigned*>(Arg(pArg, sizeof(unsigned)));
            if (!p) return Done(-1, EFAULT);
            if (*p != kInterface || dev.bRootHub) return Done(-1, ENOENT);
            // Takes the interface when it is free, or when a closed file left the claim; it
            // succeeds again for the current owner.
            return ClaimFor(dev, pClient) ? Done(0, 0) : Done(-1, EBUSY);
        }
        case USBDEVFS_RELEASEINTERFACE: {
            auto* p = static_cast<unsigned*>(Arg(pArg, sizeof(unsigned)));
            if (!p) return Done(-1, EFAULT);
            // Only the file that holds the claim can release it.
            if (*p != kInterface || dev.claimOwner.Get() != pClient) return Done(-1, EINVAL);
            dev.claimOwner = CRef<UMockdevIoctlClient>();
            return Done(0, 0);
        }
        case USBDEVFS_SETINTERFACE: {
            auto* p = static_cast<usbdevfs_setinterface*>(Arg(pArg, sizeof(usbdevfs_setinterface)));
            if (!p) return Done(-1, EFAULT);
            if (p->interface != kInterface || dev.bRootHub) return Done(-1, EINVAL);
            // The claim is made before the alternate setting is checked. A refused non-zero
            // setting still leaves this file owning the interface.
            if (!ClaimFor(dev, pClient)) return Done(-1, EBUSY);
            return p->altsetting == 0 ? Done(0, 0) : Done(-1, EINVAL);
        }
        case USBDEVFS_CONTROL:
            return Control(dev, pArg, Done);
        case USBDEVFS_SUBMITURB:
            return Submit(dev, file, pClient, pArg, Done);
        case USBDEVFS_REAPURB:
        // Both variants answer at once with EAGAIN when nothing has completed. Otherwise the
        // oldest completed URB's client address is written into the pointer slot.
        case USBDEVFS_REAPURBNDELAY: {
            if (file.completed.empty()) return Done(-1, EAGAIN);
            UMockdevIoctlData* pSlot = nullptr;
            Arg(pArg, sizeof(void*), &pSlot);
            if (!pSlot) return Done(-1, EFAULT);
            CRef<UMockdevIoctlData> urb = file.completed.front();
            file.completed.pop_front();
            umockdev_ioctl_data_set_ptr(pSlot, 0, urb.Get());
            return Done(0, 0);
        }
        // The argument is the URB's address in client memory, matched against the pending URBs. A
        // found one completes with status -ENOENT and is returned by the next reap. A URB already
        // completed or unknown gets EINVAL.
        case USBDEVFS_DISCARDURB: {
            const uint64_t nAddr = pArg->data_len >= int(sizeof(uint64_t)) ? *reinterpret_cast<uint64_t*>(pArg->data) : 0;
            for (auto it = file.pending.begin(); it != file.pending.end(); ++it) {
                if (it->Get()->client_addr != nAddr) continue;
                reinterpret_cast<usbdevfs_urb*>(it->Get()->data)->status = -ENOENT;
                file.completed.push_back(*it);
                file.pending.erase(it);
                return Done(0, 0);
            }
            return Done(-1, EINVAL);
        }
        default: {
            char sz[32];
            std::snprintf(sz, sizeof sz, "0x%lx", nRequest);
            vecUnknown.emplace_back(sz);
            return Done(-1, ENOTTY);
        }
        }
    }

    template <typename DoneFn>
    void Control(Device& dev, UMockdevIoctlData* pArg, DoneFn Done) {
        UMockdevIoctlData* pData = nullptr;
        auto* p = static_cast<usbdevfs_ctrltransfer*>(Arg(pArg, sizeof(usbdevfs_ctrltransfer), &pData));
        if (!p) return Done(-1, EFAULT);
        uint8_t* pBytes = nullptr;
        if (p->wLength > 0) {
            GError* pError = nullptr;
            UMockdevIoctlData* pBuffer =
                umockdev_ioctl_data_resolve(pData, offsetof(usbdevfs_ctrltransfer, data), p->wLength, &pError);
            if (pError) g_error_free(pError);
            if (!pBuffer) return Done(-1, EFAULT);
            pBytes = pBuffer->data;
        }
        // Only the receiver knows vendor requests; anything else stalls.
        if (!IsReceiver(dev.spec) || (p->bRequestType & kTypeMask) != kVendorRequest) return Done(-1, EPIPE);
        const int nResult =
            receiver.WireControl(dev.nEngine, p->bRequestType, p->bRequest, p->wValue, p->wIndex, pBytes, p->wLength);
        return nResult >= 0 ? Done(nResult, 0) : Done(-1, -nResult);
    }

    template <typename DoneFn>
    void Submit(Device& dev, OpenFile& file, UMockdevIoctlClient* pClient, UMockdevIoctlData* pArg, DoneFn Done) {
        UMockdevIoctlData* pData = nullptr;
        auto* pUrb = static_cast<usbdevfs_urb*>(Arg(pArg, sizeof(usbdevfs_urb), &pData));
        if (!pUrb) return Done(-1, EFAULT);
        if (pUrb->type != USBDEVFS_URB_TYPE_BULK || pUrb->buffer_length < 0) return Done(-1, EINVAL);
        if (dev.bRootHub || (pUrb->endpoint != kEpOut && pUrb->endpoint != kEpIn)) return Done(-1, ENOENT);
        if (!ClaimFor(dev, pClient)) return Done(-1, EBUSY);
        // With RemoveAtTransfer(n, 3), the third bulk submit of either direction unplugs the
        // device and is itself refused.
        if (dev.nRemoveAt > 0 && --dev.nRemoveAt == 0) {
            Unplug(dev);
            return Done(-1, ENODEV);
        }
        ++dev.nTransfers;
        uint8_t* pBytes = nullptr;
        if (pUrb->buffer_length > 0) {
            GError* pError = nullptr;
            UMockdevIoctlData* pBuffer =
                umockdev_ioctl_data_resolve(pData, offsetof(usbdevfs_urb, buffer), size_t(pUrb->buffer_length), &pError);
            if (pError) g_error_free(pError);
            if (!pBuffer) return Done(-1, EFAULT);
            pBytes = pBuffer->data;
        }
        const bool bIn = (pUrb->endpoint & 0x80) != 0;
        CRef<UMockdevIoctlData> urb(pData);
        // StallBulkIn(n, 2) answers the first IN transfer and leaves the second pending. Nothing
        // then completes it until libusb gives up and discards it.
        if (bIn && dev.nStallIn > 0 && --dev.nStallIn == 0) {
            file.pending.push_back(urb);  // NAKed until the host gives up
            return Done(0, 0);
        }
        // Devices other than the receiver never answer a bulk transfer. An engine answer of
        // -ETIMEDOUT is likewise left pending.
        int nResult = -ETIMEDOUT;
        if (IsReceiver(dev.spec)) {
            nResult = bIn ? receiver.WireBulkRead(dev.nEngine, pUrb->endpoint, pBytes, pUrb->buffer_length)
                          : receiver.WireBulkWrite(dev.nEngine, pUrb->endpoint, pBytes, pUrb->buffer_length);
        }
        if (nResult == -ETIMEDOUT) {
            file.pending.push_back(urb);  // the device has nothing to send: NAKed
            return Done(0, 0);
        }
        // An engine error completes the URB with that negative status and no data. Otherwise
        // actual_length is the byte count the engine returned.
        pUrb->status = nResult < 0 ? nResult : 0;
        pUrb->actual_length = nResult < 0 ? 0 : nResult;
        file.completed.push_back(urb);
        return Done(0, 0);
    }
};

UsbfsDeviceSpec ReceiverSpec(int nBus, int nDevNum, uint16_t bcdUSB) {
    return UsbfsDeviceSpec{nBus, nDevNum, uint16_t(RECEIVER_VID), uint16_t(RECEIVER_PID), bcdUSB};
}

CUsbfsTestbed::CUsbfsTestbed(const std::string& strRoot) : m_pImpl(std::make_unique<Impl>(strRoot)) {}

CUsbfsTestbed::~CUsbfsTestbed() = default;

// Returns the device's position in vecAdded, which every other public method takes. The root hub
// is added first so that libusb finds the bus.
size_t CUsbfsTestbed::AddDevice(const UsbfsDeviceSpec& spec) {
    std::lock_guard lock(m_pImpl->mutex);
    Impl& impl = *m_pImpl;
    impl.EnsureRootHub(spec.nBus);
    Impl::Device dev;
    dev.spec = spec;
    dev.nPort = ++impl.mapBusPorts[spec.nBus];
    dev.nEngine = impl.vecAdded.size();
    impl.devices.push_back(dev);
    impl.vecAdded.push_back(impl.devices.size() - 1);
    impl.Plug(impl.devices.back());
    impl.UpdateEngine();
    return impl.vecAdded.size() - 1;
}

// Keeps the device's entry, so the same number still works for ReAddDevice, OpenHandles and
// Transfers. A number never returned by AddDevice throws from at().
void CUsbfsTestbed::RemoveDevice(size_t nDevice) {
    std::lock_guard lock(m_pImpl->mutex);
    m_pImpl->Unplug(m_pImpl->devices.at(m_pImpl->vecAdded.at(nDevice)));
}

// Unplugging first is a no-op for a device already removed. The stall and removal countdowns are
// cleared, while the mode is kept and the claim has been dropped.
void CUsbfsTestbed::ReAddDevice(size_t nDevice, int nDevNum) {
    std::lock_guard lock(m_pImpl->mutex);
    Impl::Device& dev = m_pImpl->devices.at(m_pImpl->vecAdded.at(nDevice));
    m_pImpl->Unplug(dev);
    dev.spec.nDevNum = nDevNum;
    dev.nStallIn = 0;
    dev.nRemoveAt = 0;
    m_pImpl->Plug(dev);
}

void CUsbfsTestbed::RemoveAtTransfer(size_t nDevice, int nNth) {
    std::lock_guard lock(m_pImpl->mutex);
    m_pImpl->devices.at(m_pImpl->vecAdded.at(nDevice)).nRemoveAt = nNth;
}

std::string CUsbfsTestbed::NodePath(size_t nDevice) const {
    std::lock_guard lock(m_pImpl->mutex);
    return Impl::NodeName(m_pImpl->devices.at(m_pImpl->vecAdded.at(nDevice)).spec);
}

std::string CUsbfsTestbed::NodeFile(size_t nDevice) const {
    std::lock_guard lock(m_pImpl->mutex);
    return m_pImpl->NodeFile(m_pImpl->devices.at(m_pImpl->vecAdded.at(nDevice)));
}

// Only files whose first request comes afterwards see the new mode, because FileOf fixes bReadOnly
// then.
void CUsbfsTestbed::SetNodeMode(size_t nDevice, mode_t mode) {
    std::lock_guard lock(m_pImpl->mutex);
    Impl::Device& dev = m_pImpl->devices.at(m_pImpl->vecAdded.at(nDevice));
    dev.mode = mode;
    ::chmod(m_pImpl->NodeFile(dev).c_str(), mode);
}

void CUsbfsTestbed::GrabInterfaceAfterConfiguration(size_t nDevice) {
    std::lock_guard lock(m_pImpl->mutex);
    m_pImpl->devices.at(m_pImpl->vecAdded.at(nDevice)).bGrabAfterConfiguration = true;
}

// nNth 1 means the next bulk IN transfer. Zero turns stalling off.
void CUsbfsTestbed::StallBulkIn(size_t nDevice, int nNth) {
    std::lock_guard lock(m_pImpl->mutex);
    m_pImpl->devices.at(m_pImpl->vecAdded.at(nDevice)).nStallIn = nNth;
}

// Counts this process's descriptors only, a removed node included. A node held by another process
// is not seen.
int CUsbfsTestbed::OpenHandles(size_t nDevice) const {
    return OpenDescriptorsOn(NodeFile(nDevice));
}

int CUsbfsTestbed::Transfers(size_t nDevice) const {
    std::lock_guard lock(m_pImpl->mutex);
    return m_pImpl->devices.at(m_pImpl->vecAdded.at(nDevice)).nTransfers;
}

std::vector<std::string> CUsbfsTestbed::UnknownRequests() const {
    std::lock_guard lock(m_pImpl->mutex);
    return m_pImpl->vecUnknown;
}

CEmulatedReceiver& CUsbfsTestbed::Receiver() { return m_pImpl->receiver; }

// Without root there is nothing to drop, so this returns true. Otherwise it stops at the first
// failed step and returns false, perhaps with some capabilities already dropped.
bool DropFileAccessOverride() {
    if (::geteuid() != 0) return true;
    const int aCaps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
    // Out of the bounding set first, so that a program started later does
    // not get them back when it runs as root.
    for (int nCap : aCaps)
        if (::prctl(PR_CAPBSET_DROP, nCap, 0, 0, 0) != 0) return false;
    // Version 3 uses two 32-bit data words. A capability's bit is nCap % 32 in word nCap / 32, and
    // it is cleared from all three sets.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int nCap : aCaps) {
        const uint32_t nMask = ~(1u << (nCap % 32));
        data[nCap / 32].effective &= nMask;
        data[nCap / 32].permitted &= nMask;
        data[nCap / 32].inheritable &= nMask;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Returns -1 when /proc/self/fd cannot be read. Each descriptor's link is compared with the file
// path, so two descriptors open on one node count as 2.
int OpenDescriptorsOn(const std::string& strFile) {
    int nCount = 0;
    DIR* pDir = ::opendir("/proc/self/fd");
    if (!pDir) return -1;
    while (struct dirent* pEnt = ::readdir(pDir)) {
        if (pEnt->d_name[0] == '.') continue;
        char szTarget[PATH_MAX];
        const std::string strLink = std::string("/proc/self/fd/") + pEnt->d_name;
        // readlink writes no terminator, so one byte is kept free for it and an empty or failed
        // read is skipped.
        ssize_t n = ::readlink(strLink.c_str(), szTarget, sizeof szTarget - 1);
        if (n <= 0) continue;
        szTarget[n] = 0;
        // A removed node reads as "<path> (deleted)".
        const std::string strTarget(szTarget);
        if (strTarget == strFile || strTarget == strFile + " (deleted)") ++nCount;
    }
    ::closedir(pDir);
    return nCount;
}
