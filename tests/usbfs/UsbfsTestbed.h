// A software receiver on usbfs, for tests of the real USB path.
//
// CUsbfsTestbed builds a umockdev testbed (the process must run under
// umockdev-wrapper) with USB devices in it: their sysfs attributes and a
// /dev/bus/usb/BBB/DDD node whose contents are the device and configuration
// descriptors, as the kernel shows them. It answers the usbfs ioctls that
// libusb issues on those nodes in process: connect information, set
// configuration, claim and release interface, set interface, control
// transfers, bulk URBs (submit, reap, discard) and the hub query. The bulk and
// control traffic of devices with the receiver's identifiers goes to the
// emulated receiver's protocol engine, so the real libusb 0.1 meets the same
// receiver as every other test.
//
// Device faults are the device's own: a node the user may not open, an
// interface another program holds, a bulk IN transfer the device never
// answers (the host's time-out), a device that leaves the bus.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEmulatedReceiver;

// A USB device in the testbed.
struct UsbfsDeviceSpec {
    int nBus = 1;     // bus number, the BBB of the node
    int nDevNum = 2;  // device number, the DDD of the node (1 is the root hub)
    uint16_t idVendor = 0;
    uint16_t idProduct = 0;
    uint16_t bcdUSB = 0x0200;
};

// The receiver's identifiers with the given place and USB version.
UsbfsDeviceSpec ReceiverSpec(int nBus, int nDevNum, uint16_t bcdUSB = 0x0200);

class CUsbfsTestbed {
public:
    // strRoot is the folder the receiver serves as its disk.
    explicit CUsbfsTestbed(const std::string& strRoot);
    ~CUsbfsTestbed();
    CUsbfsTestbed(const CUsbfsTestbed&) = delete;
    CUsbfsTestbed& operator=(const CUsbfsTestbed&) = delete;

    // Plugs a device in (its bus's root hub comes with the first device on
    // the bus); returns its index, which the other calls take.
    size_t AddDevice(const UsbfsDeviceSpec& spec);
    // Unplugs the device: its node and sysfs entry go, and every transfer on
    // a handle still open fails with ENODEV, as on a real bus.
    void RemoveDevice(size_t nDevice);
    // Plugs the device in again under a new device number.
    void ReAddDevice(size_t nDevice, int nDevNum);
    // Unplugs the device when the n-th bulk transfer from now (1 = next) is
    // submitted; that transfer fails with ENODEV. 0 cancels.
    void RemoveAtTransfer(size_t nDevice, int nNth);

    // The node as the program sees it (/dev/bus/usb/BBB/DDD) and the file
    // behind it in the testbed.
    std::string NodePath(size_t nDevice) const;
    std::string NodeFile(size_t nDevice) const;
    // Permissions of the node. A handle opened while the owner may not write
    // it is a read-only one, and usbfs refuses every request on it (EPERM).
    void SetNodeMode(size_t nDevice, mode_t mode);

    // Another program claims the interface as soon as the configuration is
    // set, before this one can.
    void GrabInterfaceAfterConfiguration(size_t nDevice);

    // The n-th bulk IN transfer from now (1 = next) is never answered: the
    // device keeps its data, and the host's time-out ends the transfer.
    void StallBulkIn(size_t nDevice, int nNth);

    // Descriptors of this process open on the device's node.
    int OpenHandles(size_t nDevice) const;
    // Bulk transfers submitted to the device since it was added.
    int Transfers(size_t nDevice) const;
    // usbfs requests that the testbed did not know, as "0x<request>" texts.
    std::vector<std::string> UnknownRequests() const;

    // The protocol engine behind the receiver devices.
    CEmulatedReceiver& Receiver();

    struct Impl;

private:
    std::unique_ptr<Impl> m_pImpl;
};

// Gives up, for the calling thread and the programs it starts, the
// capabilities that let root open any file, so that a root test run meets
// file permissions as a user does. Nothing changes for other users.
// Irreversible: call it only in a test process of its own.
bool DropFileAccessOverride();

// How many descriptors of this process are open on the file strFile.
int OpenDescriptorsOn(const std::string& strFile);
