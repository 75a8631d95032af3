// Fuzz target: the rules for receiver entry names.
//
// Input: a name to judge, then a listing of up to eight 72-byte entries and
// a name to look up in it. Checks:
// - a receiver entry name is one component of a receiver path: not empty,
//   not "." or "..", no "/" and no NUL;
// - a safe local name is also a receiver entry name, holds no "\", and
//   joined to a PC folder it names one entry directly inside that folder;
// - looking a name up in a listing finds the one entry of that name, tells
//   a name listed twice apart, and reads only the entries the link holds;
// - the receiver-name codec gives escaped names back as their bytes, keeps
//   unsafe names unsafe, and an Upload's PC name goes back as the same bytes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "FuzzTempFolder.h"
#include "HostileUsb.h"
#include "ReceiverCharset.h"
#include "ReceiverLink.h"
#include "ReceiverNames.h"

namespace {

bool IsDot(const std::string& str) { return str == "." || str == ".."; }

void CheckName(const std::string& strName) {
    const bool bEntry = IsReceiverEntryName(strName);
    const bool bLocal = IsSafeLocalName(strName);
    const bool bShapeOk = !strName.empty() && !IsDot(strName) &&
                          strName.find('/') == std::string::npos && strName.find('\0') == std::string::npos;
    if (bEntry != bShapeOk) FuzzFault("IsReceiverEntryName disagrees with the rule for one path component");
    if (bLocal && !bEntry) FuzzFault("a safe local name that is not a receiver entry name");
    if (bLocal && strName.find('\\') != std::string::npos) FuzzFault("a safe local name holds a backslash");
    if (bEntry && !bLocal && strName.find('\\') == std::string::npos)
        FuzzFault("a receiver entry name without a backslash refused as a local name");
    if (!bLocal) return;

    namespace fs = std::filesystem;
    const fs::path folder("/home/user/Videos");
    const fs::path joined = (folder / strName).lexically_normal();
    if (joined.parent_path() != folder || joined.filename() != strName)
        FuzzFault("a safe local name joined to a folder leaves it");
    const std::string strReceiver = "/rec/" + strName;
    if (strReceiver.find('/', 5) != std::string::npos) FuzzFault("a receiver entry name adds a folder level");
}

// The bytes the hostile receiver needs to connect and then answer one
// listing of the given entries (see HostileUsb.cpp for what each byte means).
std::vector<uint8_t> ListingScript(const std::vector<DirEntry>& vecEntries) {
    std::vector<uint8_t> vec = {0x00, 0x00, 0x00, 0x00, 0x00};  // layout, open, config, claim, alt
    const uint32_t nCount = uint32_t(vecEntries.size());
    auto readBytes = [&vec](const void* p, size_t n) {
        vec.push_back(0x40);  // a full read, the first n bytes from here
        vec.push_back(uint8_t(n));
        vec.push_back(uint8_t(n >> 8));
        const uint8_t* pBytes = static_cast<const uint8_t*>(p);
        vec.insert(vec.end(), pBytes, pBytes + n);
    };
    // 'J': wrapper, the count (big-endian), status.
    vec.push_back(0x00);
    const uint8_t aCount[4] = {uint8_t(nCount >> 24), uint8_t(nCount >> 16), uint8_t(nCount >> 8), uint8_t(nCount)};
    readBytes(aCount, 4);
    vec.push_back(0x00);
    if (nCount) {
        // 'K': wrapper, the entries, status.
        vec.push_back(0x00);
        readBytes(vecEntries.data(), vecEntries.size() * sizeof(DirEntry));
        vec.push_back(0x00);
    }
    vec.push_back(0x00);  // one spare byte: the input is not used up
    return vec;
}

void CheckLookup(CFuzzInput& in) {
    std::vector<DirEntry> vecEntries(in.Byte() % 9);
    for (DirEntry& e : vecEntries) {
        e = DirEntry{};
        // Short names keep duplicates likely; some fill the whole field.
        const uint8_t nLen = in.Byte();
        const size_t n = nLen >= 0xF0 ? sizeof e.name : nLen % 4;
        in.Copy(e.name, n);
        e.type = in.Byte() % 3 == 0 ? 1 : 0;
        e.sizeHigh = in.Byte();
        e.sizeLow = in.Dword();
    }
    std::string strQuery;
    const uint8_t nPick = in.Byte();
    if (nPick < 0x80 && !vecEntries.empty()) strQuery = EntryName(vecEntries[nPick % vecEntries.size()]);
    else strQuery = in.String(60);

    const std::vector<uint8_t> vecScript = ListingScript(vecEntries);
    CFuzzInput script(vecScript.data(), vecScript.size());
    CHostileUsb usb(script, 100, 1 << 20);
    CReceiverLink link;
    if (link.InitVeltraSTB(1, 0, 0) != RL_OK || link.GetDirList() != RL_OK ||
        link.ListedCount() != vecEntries.size())
        FuzzFault("the scripted listing no longer matches the link's calls: update ListingScript");

    const ListedEntry found = FindListedEntry(link, strQuery);
    std::vector<uint32_t> vecMatches;
    for (uint32_t i = 0; i < vecEntries.size(); ++i)
        if (EntryName(vecEntries[i]) == strQuery) vecMatches.push_back(i);
    if (vecMatches.empty() && found.kind != ListedEntry::Missing) FuzzFault("found a name that is not listed");
    if (vecMatches.size() > 1 && found.kind != ListedEntry::Ambiguous)
        FuzzFault("a name listed twice is not ambiguous");
    if (vecMatches.size() == 1) {
        const DirEntry& e = vecEntries[vecMatches[0]];
        const ListedEntry::Kind want = EntryIsFolder(e) ? ListedEntry::Folder : ListedEntry::File;
        if (found.kind != want || found.nIndex != vecMatches[0])
            FuzzFault("the one entry of a name is not the one found");
        if (want == ListedEntry::File && found.nSize != EntrySize(e)) FuzzFault("a listed file's size is wrong");
    }
    link.Close();
}

}  // namespace

// The receiver-name codec in every character set: the escaped form gives
// the bytes back, decoding makes no name unsafe that was safe (nor the other
// way round), and what an Upload names on the PC a Download sends back as
// the same bytes.
void CheckCodec(const std::string& strName) {
    for (EReceiverCharset eCharset : {EReceiverCharset::Cp949, EReceiverCharset::Cp1252, EReceiverCharset::Utf8}) {
        const CNameCodec codec(eCharset);
        std::string strBack;
        if (!codec.ParseShown(codec.Shown(strName, true), strBack) || strBack != strName)
            FuzzFault("the escaped form of a receiver name does not give its bytes back");
        const std::string strPc = codec.PcName(strName);
        if (IsSafeLocalName(strPc) != IsSafeLocalName(strName))
            FuzzFault("decoding a receiver name changed whether it is a safe PC name");
        // (A name that does not decode but is UTF-8 text comes to the PC as
        // that text, and goes back encoded in the receiver's set.)
        std::string strText;
        if ((codec.Decode(strName, strText) || !IsValidUtf8(strName)) &&
            (!codec.Encode(strPc, strBack) || strBack != strName))
            FuzzFault("a name uploaded and downloaded again does not give the receiver's bytes back");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    CFuzzInput in(pData, nSize);
    const std::string strName = in.String(64);
    CheckName(strName);
    CheckCodec(strName);
    CheckLookup(in);
    return 0;
}
