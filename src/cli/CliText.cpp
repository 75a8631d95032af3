/*
 * Implements the path and text helpers: receiver paths are split on "/" and rebuilt in absolute
 * form, local paths are cut at their last component with trailing slashes ignored, and byte counts
 * are scaled by thousands for display. The functions keep no state and can be called in any order.
 */
#include "CliText.h"

#include <cstdio>
#include <vector>

#include "ReceiverCharset.h"

namespace cli {

// Empty parts, which come from a leading, doubled or trailing "/", are dropped, and every other
// part is appended after one "/". The loop runs while nStart <= size so that the part after the
// last slash is seen: "a//b/" gives the parts "a", "", "b" and "", and the result "/a/b". strOut
// is written only on success.
bool NormalizeReceiverPath(const std::string& strIn, std::string& strOut) {
    std::string strPath;
    size_t nStart = 0;
    while (nStart <= strIn.size()) {
        size_t nEnd = strIn.find('/', nStart);
        if (nEnd == std::string::npos) nEnd = strIn.size();
        const std::string strPart = strIn.substr(nStart, nEnd - nStart);
        if (strPart == "." || strPart == "..") return false;
        if (!strPart.empty()) strPath += "/" + strPart;
        nStart = nEnd + 1;
    }
    // An empty or all-slash input keeps strPath empty and becomes the root.
    strOut = strPath.empty() ? "/" : strPath;
    return true;
}

std::string ReceiverParent(const std::string& strPath) {
    const size_t nSlash = strPath.find_last_of('/');
    // npos (a bare name) and 0 ("/x" or "/") both give the root.
    if (nSlash == std::string::npos || nSlash == 0) return "/";
    return strPath.substr(0, nSlash);
}

std::string ReceiverBaseName(const std::string& strPath) {
    const size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

std::string ReceiverJoin(const std::string& strFolder, const std::string& strName) {
    // An empty folder returns the bare name, and the root "/" joined with "a" gives "/a", not
    // "//a".
    if (strFolder.empty() || strFolder.back() == '/') return strFolder + strName;
    return strFolder + "/" + strName;
}

std::string LocalJoin(const std::string& strFolder, const std::string& strName) {
    if (strFolder.empty()) return strName;
    if (strFolder.back() == '/') return strFolder + strName;
    return strFolder + "/" + strName;
}

std::string LocalBaseName(const std::string& strPath) {
    // nEnd is the last byte that is not a slash, so "dir/sub//" gives "sub"; a path made only of
    // slashes has no such byte.
    size_t nEnd = strPath.find_last_not_of('/');
    if (nEnd == std::string::npos) return "";
    const size_t nSlash = strPath.find_last_of('/', nEnd);
    const size_t nStart = nSlash == std::string::npos ? 0 : nSlash + 1;
    return strPath.substr(nStart, nEnd + 1 - nStart);
}

std::string LocalDirName(const std::string& strPath) {
    // Examples: "a/b" gives "a", "a//b" gives "a" (nDirEnd skips the doubled slash), "/b" gives
    // "/" (nothing but slashes before the name), and "b" gives ".".
    size_t nEnd = strPath.find_last_not_of('/');
    if (nEnd == std::string::npos) return "/";
    const size_t nSlash = strPath.find_last_of('/', nEnd);
    if (nSlash == std::string::npos) return ".";
    const size_t nDirEnd = strPath.find_last_not_of('/', nSlash);
    return nDirEnd == std::string::npos ? "/" : strPath.substr(0, nDirEnd + 1);
}

std::string DisplayName(const std::string& strBytes) {
    return CNameCodec(EReceiverCharset::Utf8).Shown(strBytes, true);
}

// Divides by 1000 until the value is below 1000 or the unit is EB; the loop bound keeps nUnit
// inside the table even for UINT64_MAX. For example, 1500000 becomes 1500.0 and then 1.5, shown as
// "1.5 MB". Plain bytes are printed exactly, as an integer.
std::string HumanSize(uint64_t nBytes) {
    static const char* const s_units[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    double fValue = double(nBytes);
    size_t nUnit = 0;
    while (fValue >= 1000.0 && nUnit + 1 < std::size(s_units)) {
        fValue /= 1000.0;
        ++nUnit;
    }
    char sz[32];
    if (nUnit == 0) std::snprintf(sz, sizeof sz, "%llu B", static_cast<unsigned long long>(nBytes));
    else std::snprintf(sz, sizeof sz, "%.1f %s", fValue, s_units[nUnit]);
    return sz;
}

}  // namespace cli
