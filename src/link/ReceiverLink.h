// CReceiverLink: the one object through which Quorvane talks to the receiver.
//
// Commands travel as a 23-byte command block wrapper on bulk OUT 0x01, an
// optional data phase, and a 13-byte status wrapper on bulk IN 0x81. Every
// operation returns an RL_ result code: 1 for success, negative for failure.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "UsbApi.h"

static_assert(std::endian::native == std::endian::little,
              "wire records are read in place and are little-endian");

#ifndef RECEIVER_VID
#define RECEIVER_VID 0x1209
#endif
#ifndef RECEIVER_PID
#define RECEIVER_PID 0x0001
#endif

enum : int {
    RL_OK = 1,
    RL_ERR_STATUS = -1,
    RL_ERR_NOT_FOUND = -2,
    RL_ERR_NO_HANDLE = -3,
    RL_ERR_SET_CONFIG = -4,
    RL_ERR_CLAIM = -5,
    RL_ERR_ALT_SETTING = -6,
    RL_ERR_CBW_WRITE = -7,
    RL_ERR_DATA_IN = -8,
    RL_ERR_DATA_OUT = -9,
    RL_ERR_CSW_READ = -10,
    RL_ERR_NO_MEMORY = -11,
    RL_ERR_BAD_MODE = -12,
    RL_ERR_LOCAL_OPEN = -13,
    RL_ERR_LOCAL_SIZE = -14,
    RL_ERR_LOCAL_WRITE = -15,
    RL_ERR_CONTROL = -16,
    RL_ERR_PATH_TOO_LONG = -17,  // a path that does not fit the 600-byte payload
    RL_ERR_LOCAL_READ = -18,     // reading the local file failed while sending
    RL_ERR_NOT_LISTED = -19,     // RecvFile: no entry of that name in the listing
    RL_ERR_AMBIGUOUS = -20,      // the listing holds that name more than once
    RL_ERR_BAD_NAME = -21,       // a listed name that is not one entry ("", ".", "..", "/")
    RL_ERR_LOCAL_EXISTS = -22,   // the destination exists and is not to be replaced
    RL_ERR_NOT_REGULAR = -23,    // the local entry is not a regular file
};

// A short English text for a result code, for logs and the command-line tool.
const char* ResultCodeText(int nResult);

// Transfer open modes.
enum : int {
    TRANSFER_READ = 1,       // local file read, receiver writes (SendFile)
    TRANSFER_WRITE = 2,      // local file created, receiver reads (RecvFile)
    TRANSFER_READWRITE = 3,  // no caller
};

#pragma pack(push, 1)
// 16-byte payload of GetDiskInfo; sizes are split at 10^9, not 2^32.
struct DiskInfo {
    uint32_t freeHigh;
    uint32_t freeLow;
    uint32_t totalHigh;
    uint32_t totalLow;
};

// 72-byte directory entry. The name is not guaranteed to carry its NUL:
// read it with EntryName().
struct DirEntry {
    char name[60];
    uint32_t type;  // 0 file, anything else folder
    uint32_t sizeHigh;
    uint32_t sizeLow;
};
#pragma pack(pop)
static_assert(sizeof(DiskInfo) == 16);
static_assert(sizeof(DirEntry) == 72);

constexpr uint64_t kSizeSplit = 1000000000ULL;
inline uint64_t DiskFreeBytes(const DiskInfo& d) { return d.freeHigh * kSizeSplit + d.freeLow; }
inline uint64_t DiskTotalBytes(const DiskInfo& d) { return d.totalHigh * kSizeSplit + d.totalLow; }
inline uint64_t EntrySize(const DirEntry& e) { return e.sizeHigh * kSizeSplit + e.sizeLow; }
inline bool EntryIsFolder(const DirEntry& e) { return e.type != 0; }
// The entry's name bytes, bounded to the 60-byte field.
std::string EntryName(const DirEntry& e);

// Largest entry count the link accepts from a receiver before allocating.
constexpr uint32_t kMaxListCount = 1000000;
// Payload buffer of path-carrying commands: at most 599 path bytes and a NUL.
constexpr size_t kPathBufferSize = 600;

class CReceiverLink {
public:
    CReceiverLink();
    virtual ~CReceiverLink();
    CReceiverLink(const CReceiverLink&) = delete;
    CReceiverLink& operator=(const CReceiverLink&) = delete;

    // Connection
    int InitVeltraSTB(int nConfiguration, int nInterface, int nAltSetting);
    void Close();
    int StartComm();
    int EndComm();
    int Reset();

    // Transport
    void BuildCBW(uint8_t* pCBW, bool bReuseTag);
    void DrainCSW();

    // Directory and disk queries
    int GetDiskInfo(DiskInfo* pInfo);
    int GetListCnt();
    int GetList();
    int GetDirList();
    int ChangeDir(const std::string& strPath);

    // File transfers
    int OpenTransfer(const std::string& strLocal, const std::string& strRemote, int nMode);
    int OpenFile(uint32_t nSizeHigh, uint32_t nSizeLow, int nMode);
    int CloseFile();
    int AbortFile();
    int SendFile(const std::string& strLocal, const std::string& strRemote);
    int RecvFile(const std::string& strLocal, const std::string& strRemote);

    // Streaming read of one receiver file: the same 'M', 'O' chunks and 'N'
    // as RecvFile sends, with the bytes handed to the caller instead of a
    // local file. nSize is the file's size from the listing. ReadNext
    // delivers the next nLen bytes (fewer only at the end of the file; 0 at
    // the end) in any split the caller likes: the chunks on the bus stay
    // those of RecvFile, and a chunk only partly asked for is kept for the
    // next call. After a failed ReadNext the receiver file is still open:
    // the caller ends the stream with CloseRead (or AbortFile), as after a
    // failed RecvFile. A stop request ends a stream like a transfer.
    int OpenRead(const std::string& strRemote, uint64_t nSize);
    int ReadNext(uint8_t* pBuf, size_t nLen, size_t* pnRead);
    int CloseRead();
    bool IsReadOpen() const { return m_bReadOpen; }
    uint64_t ReadPosition() const { return m_nReadPos; }

    // Management commands
    int MakeDir(const std::string& strPath);
    int Delete(const std::string& strPath);
    int Rename(const std::string& strOld, const std::string& strNew);
    int Format();

    // The entries of the last listing. Read ListedCount() of them: the count
    // the receiver reported may exceed what the link holds (after a failed
    // listing it holds none).
    const DirEntry* Entries() const { return reinterpret_cast<const DirEntry*>(m_pList); }
    uint32_t ListedCount() const {
        const uint32_t nHeld = m_pList ? uint32_t(m_vecList.size() / sizeof(DirEntry)) : 0;
        return m_nListCount < nHeld ? m_nListCount : nHeld;
    }

    // Fields, in their documented order; other parts of the program read them.
    struct usb_bus* m_pBus = nullptr;
    struct usb_device* m_pDevice = nullptr;
    usb_dev_handle* m_hDevice = nullptr;
    // Stop request for SendFile and RecvFile, tested before every chunk. The
    // transfers never clear it: whoever starts a batch does, before anyone can
    // ask to stop it, so that no stop request is lost.
    std::atomic<int32_t> m_bStop{0};
    std::atomic<int32_t> m_bIdle{1};
    int32_t m_nConfiguration = 1;
    int32_t m_nInterface = 0;
    int32_t m_nAltSetting = 0;
    std::atomic<float> m_fLocalSize{0.0f};
    std::atomic<float> m_fRemoteSize{0.0f};
    std::atomic<float> m_fDone{0.0f};
    uint32_t m_nSendChunk = 4096;
    uint32_t m_nSendTimeout = 1000;
    uint32_t m_nRecvChunk = 512;
    uint32_t m_nRecvTimeout = 1000;
    int m_hLocalFile = -1;  // POSIX descriptor of the local transfer file, -1 when none
    std::string m_strLocalPath;
    std::string m_strRemoteName;
    int32_t m_nTag = 0;
    int32_t m_nEntryIndex = 0;
    uint32_t m_nListCount = 0;
    uint8_t* m_pList = nullptr;  // view of m_vecList's bytes, null when there is no listing

private:
    // One exchange: wrapper, optional data phase, status. pCBW already holds
    // the wrapper; for IN the destination is zeroed before the read.
    int Exchange(uint8_t* pCBW, uint8_t* pData, uint32_t nDataLen, bool bIn, unsigned nTimeout);
    int Handshake(int nRequest);
    int PathCommand(uint8_t nOpcode, const std::string& strPath);
    void CloseLocal();
    void DropList();
    void AddDone(uint64_t nBytes);
    // One 'O' chunk of a receive, in two steps so that RecvFile can store
    // the data before the status is read: the wrapper and the data phase of
    // nLen bytes into pBuf, then the status.
    int RecvChunkData(uint8_t* pBuf, uint32_t nLen);
    int RecvChunkStatus();
    // Length of the next chunk of a receive of nSize bytes that has nDone.
    uint32_t NextChunkLength(uint64_t nSize, uint64_t nDone) const;

    std::vector<uint8_t> m_vecList;  // owns the listing bytes
    uint64_t m_nDoneBytes = 0;       // exact count behind m_fDone
    // The streaming read: size, bytes delivered to the caller, and the
    // part of the last chunk not yet delivered.
    bool m_bReadOpen = false;
    uint64_t m_nReadSize = 0;
    uint64_t m_nReadPos = 0;
    uint64_t m_nReadFetched = 0;  // bytes taken off the bus
    std::vector<uint8_t> m_vecReadCarry;
    size_t m_nCarryPos = 0;
};

// The one link of the program; created and deleted by the application.
extern CReceiverLink* g_pReceiver;
