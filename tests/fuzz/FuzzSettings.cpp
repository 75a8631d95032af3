// Fuzz target: the settings file reader and writer.
//
// The input is a settings file (after a few bytes that pick the key, the
// value names and a value). The store must read any file without a fault,
// and a value it reports as written must read back as written, with every
// other value of the file unchanged; writing the same value again must not
// change the file.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzInput.h"
#include "FuzzTempFolder.h"
#include "SettingsStore.h"

namespace {

const std::string& SettingsFile() {
    static const std::string s_strPath = [] {
        std::string str = MakeFuzzScratchFolder("settings") + "/settings.reg";
        ::setenv("QUORVANE_SETTINGS", str.c_str(), 1);
        return str;
    }();
    return s_strPath;
}

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& strPath, const std::string& strText) {
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out << strText;
    if (!out) FuzzFault("cannot write " + strPath);
}

// A value name: one of the program's, a short one from the input, or null
// (the key's default value).
std::string PickName(CFuzzInput& in, bool& bNull) {
    const uint8_t b = in.Byte();
    bNull = b % 8 == 7;
    switch (b % 8) {
    case 0: return SETTING_LANGUAGE;
    case 1: return SETTING_SHOW_STATUS;
    case 2: return "language";  // keys and names match case-insensitively
    default: return in.String(16);
    }
}

std::uint32_t PickRoot(CFuzzInput& in) {
    static const std::uint32_t aRoots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT,
                                           HKEY_USERS, 0x12345678u};
    return aRoots[in.Byte() % 5];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string& strFile = SettingsFile();
    CFuzzInput in(pData, nSize);
    const std::uint32_t nRoot = PickRoot(in);
    const std::string strSubKey = in.Bit() ? std::string(SETTINGS_SUBKEY) : in.String(24);
    bool bNullName = false, bNullOther = false;
    const std::string strName = PickName(in, bNullName);
    const std::string strOther = PickName(in, bNullOther);
    const std::int32_t nValue = std::int32_t(in.Dword());
    WriteFile(strFile, in.Rest());

    const char* pSubKey = strSubKey.c_str();
    const char* pName = bNullName ? nullptr : strName.c_str();
    const char* pOther = bNullOther ? nullptr : strOther.c_str();

    // Reading anything is fine; it must not fault.
    OpenSettingsKey(nRoot, pSubKey, KEY_READ);
    ReadSettingDword(nRoot, pSubKey, pName);
    const std::int32_t nOtherBefore = ReadSettingDword(nRoot, pSubKey, pOther);
    const std::int32_t nProgramBefore = ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_SHOW_STATUS);

    if (WriteSettingDword(nRoot, pSubKey, pName, nValue) != 1) return 0;
    if (ReadSettingDword(nRoot, pSubKey, pName) != nValue)
        FuzzFault("a value written does not read back");
    if (!OpenSettingsKey(nRoot, pSubKey, KEY_READ)) FuzzFault("the key written to cannot be opened");

    // Other values keep theirs: a different name of the same key, and the
    // program's own value (unless it is the one just written).
    const std::string strNameBytes = pName ? pName : "";
    const std::string strOtherBytes = pOther ? pOther : "";
    auto sameName = [](std::string a, std::string b) {
        for (char& c : a) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        for (char& c : b) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return a == b;
    };
    if (!sameName(strNameBytes, strOtherBytes) && ReadSettingDword(nRoot, pSubKey, pOther) != nOtherBefore)
        FuzzFault("writing one value changed another of the same key");
    const bool bProgramValue = sameName(strNameBytes, SETTING_SHOW_STATUS) && nRoot != HKEY_CURRENT_USER &&
                               nRoot != HKEY_CLASSES_ROOT && nRoot != HKEY_USERS &&
                               sameName(strSubKey, SETTINGS_SUBKEY);
    if (!bProgramValue &&
        ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, SETTING_SHOW_STATUS) != nProgramBefore)
        FuzzFault("writing one value changed a value of another key");

    const std::string strAfterFirst = ReadFile(strFile);
    if (WriteSettingDword(nRoot, pSubKey, pName, nValue) != 1) FuzzFault("a second write failed");
    if (ReadFile(strFile) != strAfterFirst) FuzzFault("writing the same value again changed the file");
    return 0;
}
