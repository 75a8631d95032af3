/*
 * Builds the drive combo's list of places: the root, the home folder, the XDG user folders, the
 * GTK bookmarks, then the mounts of a mounts file sorted by file system type, device or mount
 * point. The text parsers (mount fields, user-dirs.dirs lines, file URIs, bookmark lines) only
 * turn text into paths, and stat on the real file system decides whether a folder exists or a disk
 * is removable. IsPlace and AddNewPlaces keep each path once with its first occurrence, so the
 * order in which ListPlaces adds groups decides which label and picture a folder gets.
 */
#include "Places.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string_view>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AsciiText.h"
#include "HostPath.h"

namespace {

// "\040" and the like: a backslash and three octal digits stand for one byte.
std::string DecodeMountField(std::string_view str)
{
    std::string out;
    out.reserve(str.size());
    for (size_t i = 0; i < str.size(); ++i) {
        // The test i + 3 < size makes sure three characters follow the backslash; a shorter or
        // non-octal tail keeps the backslash as an ordinary byte.
        if (str[i] == '\\' && i + 3 < str.size()) {
            const char a = str[i + 1], b = str[i + 2], c = str[i + 3];
            // The first digit is limited to 0 to 3 so that the value fits one byte (octal 377 is
            // 255); "\040" gives 0*64 + 4*8 + 0 = 32, a blank.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(str[i]);
    }
    return out;
}

bool IsNetworkType(std::string_view strType)
{
    static constexpr std::array<std::string_view, 17> kTypes = {
        "nfs",  "nfs4", "cifs",  "smb3",         "smbfs", "sshfs", "fuse.sshfs", "9p",    "afs",
        "ncpfs", "ceph", "fuse.ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs", "fuse.rclone",
    };
    // Types are compared exactly and case-sensitively, so a type not in the table, such as another
    // fuse.* type, is not network.
    return std::find(kTypes.begin(), kTypes.end(), strType) != kTypes.end();
}

bool StartsWith(std::string_view str, std::string_view strPrefix)
{
    return str.substr(0, strPrefix.size()) == strPrefix;
}

// The file's first character is '1'.
bool FlagFileSet(const std::string& strPath)
{
    std::ifstream file(strPath);
    char c = 0;
    // A missing, unreadable or empty file gives false.
    return file.get(c) && c == '1';
}

// True when the device /dev/<name> is (a partition of) a disk that the kernel
// marks removable: <sysBlock>/<name>/removable for a whole disk, else the
// disk whose folder holds a <name> sub-folder (sdb holds sdb1).
bool IsRemovableDevice(std::string_view strDevice, const std::string& strSysBlock)
{
    // Only a /dev/ path names a block device; sources such as "tmpfs" or a server's share return
    // false here.
    if (!StartsWith(strDevice, "/dev/"))
        return false;
    const std::string strName = LastPathComponent(strDevice);
    // "." or ".." would make the joined paths point at the sys folder itself or its parent.
    if (strName.empty() || strName == "." || strName == "..")
        return false;
    struct stat st {};
    // A whole disk has its own folder <sysBlock>/<name>; a partition does not, so it falls through
    // to the loop.
    if (stat(JoinHostPath(strSysBlock, strName).c_str(), &st) == 0)
        return FlagFileSet(JoinHostPath(JoinHostPath(strSysBlock, strName), "removable"));
    // A partition: its disk is the longest prefix of its name that is a disk
    // holding it (nvme0n1 for nvme0n1p1, mmcblk0 for mmcblk0p1).
    for (size_t nLen = strName.size() - 1; nLen > 0; --nLen) {
        // Prefixes are tried longest first: for "sdb1" (4 bytes) nLen 3 gives "sdb" and looks for
        // <sysBlock>/sdb/sdb1. strName is not empty here, so nLen starts at 0 or more and a
        // one-byte name skips the loop.
        const std::string strDisk = JoinHostPath(strSysBlock, strName.substr(0, nLen));
        if (stat(JoinHostPath(strDisk, strName).c_str(), &st) == 0)
            return FlagFileSet(JoinHostPath(strDisk, "removable"));
    }
    return false;
}

// Trailing "/" removed; "/" stays.
std::string NormalisedFolder(std::string_view str)
{
    // "/a//" gives "/a", "//" gives "/", and "" stays "".
    while (str.size() > 1 && str.back() == '/')
        str.remove_suffix(1);
    return std::string(str);
}

bool IsFolder(const std::string& strPath)
{
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder.
    return !strPath.empty() && stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadWholeFile(const std::string& strPath, bool& bRead)
{
    std::ifstream file(strPath, std::ios::binary);
    // bRead tells only whether the file could be opened; an existing but empty file still reads as
    // true.
    bRead = static_cast<bool>(file);
    return bRead ? std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())
                 : std::string();
}

// The lines of a text, without their line ends.
std::vector<std::string_view> SplitLines(std::string_view strText)
{
    std::vector<std::string_view> vecLines;
    while (!strText.empty()) {
        const size_t nEnd = strText.find('\n');
        vecLines.push_back(strText.substr(0, nEnd));
        // A last line without '\n' is kept; a final '\n' adds no empty line, so "a\n" gives {"a"}
        // while "a\n\nb" gives {"a", "", "b"}. A '\r' is not removed.
        if (nEnd == std::string_view::npos)
            break;
        strText.remove_prefix(nEnd + 1);
    }
    return vecLines;
}

// The value of a user-dirs.dirs line after its "=": a double-quoted text with
// backslash escapes, or a bare word; false when a quote is not closed.
bool UserDirValue(std::string_view str, std::string& strValue)
{
    strValue.clear();
    str = TrimBlanks(str);
    if (str.empty() || str.front() != '"') {
        // An unquoted value is taken whole after trimming, "#" included.
        strValue = std::string(str);
        return true;
    }
    for (size_t i = 1; i < str.size(); ++i) {
        if (str[i] == '\\' && i + 1 < str.size()) {
            strValue.push_back(str[++i]);
            continue;
        }
        if (str[i] == '"')
            return TrimBlanks(str.substr(i + 1)).empty() || TrimBlanks(str.substr(i + 1)).front() == '#';
        strValue.push_back(str[i]);
    }
    return false;
}

bool IsPlace(const std::vector<DriveItem>& places, const std::string& strPath)
{
    return std::any_of(places.begin(), places.end(),
                       [&](const DriveItem& item) { return item.strPath == strPath; });
}

// Appends the items that are not places yet.
void AddNewPlaces(std::vector<DriveItem>& places, std::vector<DriveItem> vecMore)
{
    // vecMore is taken by value so that its items can be moved into places.
    for (DriveItem& item : vecMore)
        if (!IsPlace(places, item.strPath))
            places.push_back(std::move(item));
}

}  // namespace

std::string ConfigFolder(const std::string& strHome)
{
    const char* pConfig = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored and the home folder's .config is used instead.
    if (pConfig && pConfig[0] == '/')
        return NormalisedFolder(pConfig);
    if (strHome.empty() || strHome.front() != '/')
        return {};
    return JoinHostPath(strHome, ".config");
}

bool FileUriToPath(std::string_view strUri, std::string& strPath)
{
    strPath.clear();
    constexpr std::string_view kScheme = "file:";
    // The scheme is compared case-insensitively, so "FILE:" is accepted.
    if (strUri.size() < kScheme.size())
        return false;
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(strUri[i]))) != kScheme[i])
            return false;
    std::string_view strRest = strUri.substr(kScheme.size());
    if (StartsWith(strRest, "//")) {
        strRest.remove_prefix(2);
        const size_t nSlash = strRest.find('/');
        if (nSlash == std::string_view::npos)
            return false;
        const std::string_view strHost = strRest.substr(0, nSlash);
        // A file on another machine is not a local file.
        if (!strHost.empty() && strHost != "localhost")
            return false;
        strRest.remove_prefix(nSlash);
    }
    if (strRest.empty() || strRest.front() != '/')
        return false;
    for (size_t i = 0; i < strRest.size(); ++i) {
        const char c = strRest[i];
        // A raw blank, control byte, '?' or '#' refuses the URI, so a blank must be written %20;
        // bytes from 0x80 up pass through.
        if (c == '?' || c == '#' || static_cast<unsigned char>(c) <= ' ') {
            strPath.clear();
            return false;
        }
        if (c != '%') {
            strPath.push_back(c);
            continue;
        }
        // Two characters must follow '%'; a negative HexDigitValue counts as not a digit. "%2F"
        // gives 2*16 + 15 = 47, a "/".
        const int nHigh = i + 2 < strRest.size() ? HexDigitValue(strRest[i + 1]) : -1;
        const int nLow = nHigh >= 0 ? HexDigitValue(strRest[i + 2]) : -1;
        // "%00" is refused so that the decoded path never holds a NUL byte.
        if (nLow < 0 || (nHigh == 0 && nLow == 0)) {
            strPath.clear();
            return false;
        }
        strPath.push_back(static_cast<char>(nHigh * 16 + nLow));
        i += 2;
    }
    return true;
}

std::string PathToFileUri(std::string_view strPath)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string strUri = "file://";
    for (const char c : strPath) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/') {
            strUri.push_back(c);
        } else {
            // Each other byte becomes two upper-case hex digits: a blank gives "%20", byte 0xC3
            // gives "%C3".
            strUri.push_back('%');
            strUri.push_back(kHex[b >> 4]);
            strUri.push_back(kHex[b & 15]);
        }
    }
    return strUri;
}

std::vector<DriveItem> ParseUserDirs(const std::string& strText, const std::string& strHome)
{
    struct Kind {
        std::string_view strKey;
        int nImage;
    };
    static constexpr std::array<Kind, 5> kKinds = {{
        {"XDG_VIDEOS_DIR", PLACE_IMAGE_VIDEOS},
        {"XDG_MUSIC_DIR", PLACE_IMAGE_MUSIC},
        {"XDG_PICTURES_DIR", PLACE_IMAGE_PICTURES},
        {"XDG_DOWNLOAD_DIR", PLACE_IMAGE_DOWNLOADS},
        {"XDG_DESKTOP_DIR", PLACE_IMAGE_DESKTOP},
    }};
    const std::string strHomePath = NormalisedFolder(strHome);
    // aValues is indexed like kKinds; a later line for a key overwrites an earlier one.
    std::array<std::string, kKinds.size()> aValues;
    for (std::string_view strLine : SplitLines(strText)) {
        strLine = TrimBlanks(strLine);
        if (strLine.empty() || strLine.front() == '#')
            continue;
        const size_t nEquals = strLine.find('=');
        if (nEquals == std::string_view::npos)
            continue;
        const std::string_view strKey = TrimBlanks(strLine.substr(0, nEquals));
        std::string strValue;
        if (!UserDirValue(strLine.substr(nEquals + 1), strValue))
            continue;
        for (const std::string_view strVar : {std::string_view("$HOME"), std::string_view("${HOME}")}) {
            // "$HOME" counts only when followed by "/" or the end; "$HOMEX" stays literal and is
            // then dropped as not absolute. With home "/home/u", "$HOME/Music" gives
            // "/home/u/Music".
            if (StartsWith(strValue, strVar) &&
                (strValue.size() == strVar.size() || strValue[strVar.size()] == '/')) {
                // With no usable home the value is emptied, which drops the item below.
                if (strHomePath.empty() || strHomePath.front() != '/')
                    strValue.clear();
                else
                    strValue = strHomePath + strValue.substr(strVar.size());
                break;
            }
        }
        // Keys other than these five are read and ignored.
        for (size_t i = 0; i < kKinds.size(); ++i)
            if (strKey == kKinds[i].strKey)
                aValues[i] = strValue;
    }

    std::vector<DriveItem> vecItems;
    for (size_t i = 0; i < kKinds.size(); ++i) {
        const std::string strPath = NormalisedFolder(aValues[i]);
        // A folder set to home itself is how a user switches it off.
        if (strPath.empty() || strPath.front() != '/' || strPath == "/" || strPath == strHomePath ||
            !IsFolder(strPath) || IsPlace(vecItems, strPath))
            continue;
        vecItems.push_back({kKinds[i].nImage, 1, LastPathComponent(strPath), strPath});
    }
    return vecItems;
}

std::vector<DriveItem> ParseBookmarks(const std::string& strText)
{
    std::vector<DriveItem> vecItems;
    for (std::string_view strLine : SplitLines(strText)) {
        strLine = TrimBlanks(strLine);
        // Only a space separates URI and label; a tab stays part of the URI, which then fails to
        // decode.
        const size_t nBlank = strLine.find(' ');
        std::string strPath;
        // With no blank, substr(0, npos) takes the whole line as the URI.
        if (!FileUriToPath(strLine.substr(0, nBlank), strPath))
            continue;
        strPath = NormalisedFolder(strPath);
        // Duplicates are judged after normalising, so "/a" and "/a/" keep just the first line and
        // its label.
        if (!IsFolder(strPath) || IsPlace(vecItems, strPath))
            continue;
        std::string strLabel;
        if (nBlank != std::string_view::npos)
            strLabel = std::string(TrimBlanks(strLine.substr(nBlank + 1)));
        if (strLabel.empty())
            strLabel = LastPathComponent(strPath);
        vecItems.push_back({PLACE_IMAGE_BOOKMARK, 1, strLabel, strPath});
    }
    return vecItems;
}

std::string HomeFolder()
{
    const char* pHome = getenv("HOME");
    if (pHome && pHome[0] == '/')
        return pHome;
    // The password entry is used only when HOME is unset or relative, and only if its folder is
    // absolute.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

std::vector<DriveItem> ListPlaces(const std::string& strMountsFile, const std::string& strSysBlock,
                                  const std::string& strHome, const std::string& strConfigHome)
{
    std::vector<DriveItem> places;
    places.push_back({PLACE_IMAGE_HARD_DISK, 1, "/", "/"});
    const std::string strHomePath = NormalisedFolder(strHome);
    // A home of "/" adds no item, as the root is already the first one.
    const bool bHome = !strHomePath.empty() && strHomePath.front() == '/' && strHomePath != "/";
    if (bHome)
        places.push_back({PLACE_IMAGE_HARD_DISK, 1, "~", strHomePath});

    bool bRead = false;
    if (!strConfigHome.empty()) {
        const std::string strUserDirs = ReadWholeFile(JoinHostPath(strConfigHome, "user-dirs.dirs"), bRead);
        // An unusable home is passed as "", so $HOME values in user-dirs.dirs are dropped.
        AddNewPlaces(places, ParseUserDirs(strUserDirs, bHome ? strHomePath : std::string()));
    }
    // GTK reads its older bookmarks file only when the newer one is missing.
    std::string strBookmarks;
    bRead = false;
    if (!strConfigHome.empty())
        strBookmarks = ReadWholeFile(JoinHostPath(JoinHostPath(strConfigHome, "gtk-3.0"), "bookmarks"), bRead);
    // The older file is read only when the gtk-3.0 file could not be opened; an empty config
    // folder counts as not read.
    if (!bRead && bHome)
        strBookmarks = ReadWholeFile(JoinHostPath(strHomePath, ".gtk-bookmarks"), bRead);
    AddNewPlaces(places, ParseBookmarks(strBookmarks));

    // A mounts file that cannot be opened gives no lines, so no mounts are added.
    std::ifstream mounts(strMountsFile);
    std::string strLine;
    while (std::getline(mounts, strLine)) {
        std::istringstream fields(strLine);
        std::string strDevice, strMountPoint, strType;
        // Fields split at whitespace are still escaped, since the mounts file writes blanks as
        // \040; they are decoded only after splitting.
        if (!(fields >> strDevice >> strMountPoint >> strType))
            continue;
        strDevice = DecodeMountField(strDevice);
        strMountPoint = NormalisedFolder(DecodeMountField(strMountPoint));
        strType = DecodeMountField(strType);
        if (strMountPoint.empty() || strMountPoint.front() != '/')
            continue;
        // The first place for a folder wins: a folder mounted twice, or a bookmarked mount point,
        // keeps its earlier label and picture.
        if (IsPlace(places, strMountPoint))
            continue;

        int nImage = 0;
        // Network is checked before optical and removable, so an nfs mount below /media/ stays
        // network; a mount matching none of the three is skipped.
        if (IsNetworkType(strType))
            nImage = PLACE_IMAGE_NETWORK;
        else if (strType == "iso9660" || strType == "udf" || StartsWith(strDevice, "/dev/sr"))
            nImage = PLACE_IMAGE_OPTICAL;
        else if (StartsWith(strMountPoint, "/media/") || StartsWith(strMountPoint, "/run/media/") ||
                 IsRemovableDevice(strDevice, strSysBlock))
            nImage = PLACE_IMAGE_REMOVABLE;
        else
            continue;
        places.push_back({nImage, 1, LastPathComponent(strMountPoint), strMountPoint});
    }
    return places;
}

int FindHomePlace(const std::vector<DriveItem>& places, const std::string& strHome)
{
    const std::string strHomePath = NormalisedFolder(strHome);
    // A home of "/" gives -1, since ListPlaces never adds a home item for the root and item 0 is
    // the root itself.
    if (strHomePath.empty() || strHomePath == "/")
        return -1;
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].strPath == strHomePath)
            return static_cast<int>(i);
    return -1;
}
