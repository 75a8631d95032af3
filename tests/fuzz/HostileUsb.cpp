#include "HostileUsb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ReceiverLink.h"

namespace {

// The state of the one installed fake (the UsbApi table holds plain
// function pointers).
struct SHostile {
    CFuzzInput* pInput = nullptr;
    unsigned nMaxCalls = 0;
    size_t nMaxBytes = 0;
    unsigned nCalls = 0;
    size_t nBytes = 0;
    // Device records, rebuilt at every scan; the link keeps pointers into them.
    struct usb_bus aBus[2];
    struct usb_device aDevice[3];
    // Handles: the address of a slot; a slot is in use while open.
    char aHandle[4] = {};
    bool aOpen[4] = {};
    unsigned nNextHandle = 0;
    uint8_t nOpcode = 0;  // of the last command block written
    std::set<std::string> setListed;
};
SHostile g_hostile;

// QUORVANE_FUZZ_TRACE=1 prints every answer: for reading a reproducer.
bool Tracing() {
    static const bool s_bTrace = std::getenv("QUORVANE_FUZZ_TRACE") != nullptr;
    return s_bTrace;
}

int Trace(const char* pCall, int nSize, const void* pBytes, int nResult) {
    if (!Tracing()) return nResult;
    std::fprintf(stderr, "usb %-8s size %6d -> %6d", pCall, nSize, nResult);
    const unsigned char* p = static_cast<const unsigned char*>(pBytes);
    for (int i = 0; p && i < nSize && i < 24; ++i) std::fprintf(stderr, i ? " %02x" : "  [%02x", p[i]);
    std::fprintf(stderr, p && nSize > 0 ? "]\n" : "\n");
    return nResult;
}

[[noreturn]] void Fault(const char* pWhat) {
    std::fprintf(stderr, "hostile receiver: %s\n", pWhat);
    std::abort();
}

// The handle must be one the fake opened and nobody closed.
int CheckHandle(usb_dev_handle* hDevice) {
    for (int i = 0; i < 4; ++i)
        if (reinterpret_cast<char*>(hDevice) == &g_hostile.aHandle[i]) {
            if (!g_hostile.aOpen[i]) Fault("USB call on a closed handle");
            return i;
        }
    Fault(hDevice ? "USB call on a handle that was never opened" : "USB call on a null handle");
}

// One more bulk or control call; false once the receiver is "unplugged".
bool Plugged(size_t nBytes) {
    ++g_hostile.nCalls;
    g_hostile.nBytes += nBytes;
    return g_hostile.nCalls <= g_hostile.nMaxCalls && g_hostile.nBytes <= g_hostile.nMaxBytes &&
           !g_hostile.pInput->Empty();
}

// libusb 0.1 returns negative errno values: -110 time-out, -19 no device...
int Negative(uint8_t b) {
    static const int aCodes[] = {-1, -5, -16, -19, -22, -32, -75, -110};
    return aCodes[b & 7];
}

// A setup call (configuration, interface): one byte, 0xF0 and above fail.
int SetupAnswer() { return g_hostile.pInput->Byte() >= 0xF0 ? Negative(g_hostile.pInput->Byte()) : 0; }

void Init() {}
int FindBusses() { return 1; }
int FindDevices() { return 1; }

// One byte of layout:
//   bit 0   a foreign device before the receiver
//   bit 1   the receiver on a second bus
//   bit 2   USB 1.1 (else 2.0)
//   0xF8 and above: no receiver at all.
struct usb_bus* GetBusses() {
    const uint8_t nLayout = g_hostile.pInput->Byte();
    SHostile& h = g_hostile;
    for (struct usb_bus& bus : h.aBus) std::memset(&bus, 0, sizeof bus);
    for (struct usb_device& dev : h.aDevice) std::memset(&dev, 0, sizeof dev);
    std::strcpy(h.aBus[0].dirname, "001");
    std::strcpy(h.aBus[1].dirname, "002");
    h.aBus[0].location = 1;
    h.aBus[1].location = 2;

    struct usb_device& foreign = h.aDevice[0];
    std::strcpy(foreign.filename, "001");
    foreign.descriptor.idVendor = RECEIVER_VID;
    foreign.descriptor.idProduct = uint16_t(RECEIVER_PID + 1);
    foreign.bus = &h.aBus[0];

    struct usb_device& receiver = h.aDevice[1];
    std::strcpy(receiver.filename, "002");
    receiver.descriptor.idVendor = RECEIVER_VID;
    receiver.descriptor.idProduct = RECEIVER_PID;
    receiver.descriptor.bcdUSB = (nLayout & 4) ? 0x0110 : 0x0200;
    if (nLayout >= 0xF8) receiver.descriptor.idVendor = uint16_t(RECEIVER_VID ^ 0xFFFF);

    struct usb_bus& home = (nLayout & 2) ? h.aBus[1] : h.aBus[0];
    receiver.bus = &home;
    if (nLayout & 1) {
        h.aBus[0].devices = &foreign;
        if (&home == &h.aBus[0]) {
            foreign.next = &receiver;
            receiver.prev = &foreign;
        } else {
            home.devices = &receiver;
        }
    } else {
        home.devices = &receiver;
    }
    if (nLayout & 2) {
        h.aBus[0].next = &h.aBus[1];
        h.aBus[1].prev = &h.aBus[0];
    }
    return &h.aBus[0];
}

// One byte: 0xFF refuses, anything else opens.
usb_dev_handle* Open(struct usb_device* pDevice) {
    if (pDevice != &g_hostile.aDevice[0] && pDevice != &g_hostile.aDevice[1])
        Fault("open of a device record the scan did not return");
    if (g_hostile.pInput->Byte() == 0xFF) return nullptr;
    // A fresh slot each time where one is free, so that a stale handle is
    // not taken for a newer one.
    for (unsigned n = 0; n < 4; ++n) {
        const unsigned i = g_hostile.nNextHandle++ % 4;
        if (g_hostile.aOpen[i]) continue;
        g_hostile.aOpen[i] = true;
        return reinterpret_cast<usb_dev_handle*>(&g_hostile.aHandle[i]);
    }
    Fault("more than four handles open at once (handles leak)");
}

int Close(usb_dev_handle* hDevice) {
    g_hostile.aOpen[CheckHandle(hDevice)] = false;
    return 0;
}

int SetConfiguration(usb_dev_handle* hDevice, int) {
    CheckHandle(hDevice);
    return SetupAnswer();
}
int ClaimInterface(usb_dev_handle* hDevice, int) {
    CheckHandle(hDevice);
    return SetupAnswer();
}
int ReleaseInterface(usb_dev_handle* hDevice, int) {
    CheckHandle(hDevice);
    return SetupAnswer();
}
int SetAltInterface(usb_dev_handle* hDevice, int) {
    CheckHandle(hDevice);
    return SetupAnswer();
}

// One byte:
//   below 0xE0   all bytes written
//   0xE0..0xEF   a short write of (byte - 0xE0) bytes, at most the size
//   0xF0..0xFF   a negative return (the next byte picks the code)
int AnswerBulkWrite(usb_dev_handle* hDevice, const char* pBytes, int nSize) {
    CheckHandle(hDevice);
    if (nSize < 0 || (nSize > 0 && !pBytes)) Fault("bulk write of a negative size or no buffer");
    if (nSize == 23 && std::memcmp(pBytes, "USBC", 4) == 0) g_hostile.nOpcode = uint8_t(pBytes[15]);
    if (!Plugged(0)) return -19;
    CFuzzInput& in = *g_hostile.pInput;
    const uint8_t b = in.Byte();
    if (b < 0xE0) return nSize;
    if (b < 0xF0) return (b - 0xE0) < nSize ? b - 0xE0 : nSize;
    return Negative(in.Byte());
}

// Fills a buffer the link handed over, every byte of it: AddressSanitizer
// then catches a size larger than the buffer.
void Fill(char* pBytes, int nSize, int nFromInput, uint8_t nPad) {
    std::memset(pBytes, nPad, size_t(nSize));
    g_hostile.pInput->Copy(pBytes, size_t(nFromInput < nSize ? nFromInput : nSize));
}

// One byte:
//   0x00..0x3F  all bytes, zero (a good status block, empty data)
//   0x40..0x9F  all bytes: the first N from the input (N: next word), zero after
//   0xA0..0xBF  all bytes, one value (next byte): names without a NUL, huge numbers
//   0xC0..0xDF  a short read of (next byte mod size) bytes from the input
//   0xE0..0xEF  no bytes at all
//   0xF0..0xFF  a negative return (the next byte picks the code)
int AnswerBulkRead(usb_dev_handle* hDevice, char* pBytes, int nSize) {
    CheckHandle(hDevice);
    if (nSize < 0 || (nSize > 0 && !pBytes)) Fault("bulk read of a negative size or no buffer");
    if (!Plugged(size_t(nSize))) return -19;
    CFuzzInput& in = *g_hostile.pInput;
    const uint8_t b = in.Byte();
    if (b < 0x40) {
        Fill(pBytes, nSize, 0, 0);
        return nSize;
    }
    if (b < 0xA0) {
        Fill(pBytes, nSize, in.Word(), 0);
        return nSize;
    }
    if (b < 0xC0) {
        Fill(pBytes, nSize, 0, in.Byte());
        return nSize;
    }
    if (b < 0xE0) {
        const int n = nSize ? in.Byte() % nSize : 0;
        Fill(pBytes, nSize, n, 0);
        return n;
    }
    if (b < 0xF0) return 0;
    return Negative(in.Byte());
}

// One byte: 0xF0 and above fail; else an IN request's reply comes from the
// input (zero when it runs out) and the full size is returned.
int AnswerControl(usb_dev_handle* hDevice, int nRequestType, char* pBytes, int nSize) {
    CheckHandle(hDevice);
    if (nSize < 0 || (nSize > 0 && !pBytes)) Fault("control request of a negative size or no buffer");
    if (!Plugged(size_t(nSize))) return -19;
    CFuzzInput& in = *g_hostile.pInput;
    const uint8_t b = in.Byte();
    if (b >= 0xF0) return Negative(in.Byte());
    if ((nRequestType & 0x80) && nSize > 0) Fill(pBytes, nSize, nSize, 0);
    return nSize;
}

int BulkWrite(usb_dev_handle* hDevice, int, const char* pBytes, int nSize, int) {
    return Trace("write", nSize, pBytes, AnswerBulkWrite(hDevice, pBytes, nSize));
}

int BulkRead(usb_dev_handle* hDevice, int, char* pBytes, int nSize, int) {
    const int nResult = AnswerBulkRead(hDevice, pBytes, nSize);
    // The entries of a listing's data phase, as the link may take them.
    if (g_hostile.nOpcode == 'K' && nResult > 0 && nSize != 13)
        for (int i = 0; i + int(sizeof(DirEntry)) <= nSize; i += int(sizeof(DirEntry)))
            g_hostile.setListed.insert(EntryName(*reinterpret_cast<const DirEntry*>(pBytes + i)));
    return Trace("read", nSize, nResult > 0 ? pBytes : nullptr, nResult);
}

int ControlMsg(usb_dev_handle* hDevice, int nRequestType, int nRequest, int, int, char* pBytes, int nSize,
               int) {
    const int nResult = AnswerControl(hDevice, nRequestType, pBytes, nSize);
    if (Tracing()) std::fprintf(stderr, "usb control %02x %02x\n", nRequestType, nRequest);
    return Trace("control", nSize, nullptr, nResult);
}

char* StrError() {
    static char szText[] = "hostile receiver";
    return szText;
}

const UsbApi kHostileApi = {
    Init, FindBusses, FindDevices, GetBusses, Open, Close, SetConfiguration, ClaimInterface,
    ReleaseInterface, SetAltInterface, BulkWrite, BulkRead, ControlMsg, StrError,
};

}  // namespace

CHostileUsb::CHostileUsb(CFuzzInput& input, unsigned nMaxCalls, size_t nMaxBytes) {
    g_hostile.pInput = &input;
    g_hostile.nMaxCalls = nMaxCalls;
    g_hostile.nMaxBytes = nMaxBytes;
    g_hostile.nCalls = 0;
    g_hostile.nBytes = 0;
    g_hostile.nOpcode = 0;
    g_hostile.setListed.clear();
    for (bool& bOpen : g_hostile.aOpen) bOpen = false;
    SetUsbApi(&kHostileApi);
}

CHostileUsb::~CHostileUsb() {
    SetUsbApi(nullptr);
    g_hostile.pInput = nullptr;
}

unsigned CHostileUsb::Calls() const { return g_hostile.nCalls; }

int CHostileUsb::OpenHandles() const {
    int n = 0;
    for (bool bOpen : g_hostile.aOpen) n += bOpen ? 1 : 0;
    return n;
}

const std::set<std::string>& CHostileUsb::ListedNames() const { return g_hostile.setListed; }
