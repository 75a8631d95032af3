// The places of the drive combo: the host's "drives".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Picture indices of the drive strip.
enum : int {
    PLACE_IMAGE_DESKTOP = 3,    // the user's Desktop folder
    PLACE_IMAGE_HARD_DISK = 4,  // the root, the home folder, anything else
    PLACE_IMAGE_REMOVABLE = 5,
    PLACE_IMAGE_OPTICAL = 6,
    PLACE_IMAGE_NETWORK = 7,
    PLACE_IMAGE_VIDEOS = 9,
    PLACE_IMAGE_MUSIC = 10,
    PLACE_IMAGE_PICTURES = 11,
    PLACE_IMAGE_DOWNLOADS = 12,
    PLACE_IMAGE_BOOKMARK = 13,
};

// The record behind one drive combo item.
struct DriveItem {
    int nImage = PLACE_IMAGE_HARD_DISK;  // picture index in the strip
    int nLevel = 1;                      // indent level; 1 for every place
    std::string strText;                 // short label shown in the combo
    std::string strPath;                 // the folder the host pane shows for it
};

// The user's home folder: $HOME when it is an absolute path, else the
// password database's entry; "" when neither is known.
std::string HomeFolder();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else <home>/.config; "" when home is unknown.
std::string ConfigFolder(const std::string& strHome = HomeFolder());

// The local path of a file URI ("file:///a%20b" gives "/a b"): the host part
// must be empty or "localhost", the path absolute; %XX escapes are decoded to
// bytes. False for any other URI, a bad escape, an escaped NUL byte or a
// query or fragment part.
bool FileUriToPath(std::string_view strUri, std::string& strPath);
// The file URI of an absolute path: every byte but ASCII letters, digits,
// "-._~/" is written as %XX.
std::string PathToFileUri(std::string_view strPath);

// The user folders of a user-dirs.dirs text, in the order Videos, Music,
// Pictures, Downloads, Desktop, each with its picture. Lines are
// XDG_<NAME>_DIR="value" (blanks around the name allowed, the value quoted or
// not, \-escapes inside quotes); "$HOME" or "${HOME}" at the start of a value
// stands for strHome. Comments, blank lines and lines of another form are
// skipped, and a later line for a name replaces an earlier one. A value that
// is not absolute, equals the home folder or is not an existing folder is
// left out. Labels are the folders' own names.
std::vector<DriveItem> ParseUserDirs(const std::string& strText, const std::string& strHome);

// The folders of a GTK bookmarks text: one "URI[ label]" per line; file URIs
// only, decoded; the label is the text after the first blank, else the
// folder's own name. Non-file URIs, bad URIs and paths that are not existing
// folders are left out.
std::vector<DriveItem> ParseBookmarks(const std::string& strText);

// The places, in this order:
//   1. "/" (label "/", hard disk);
//   2. the home folder (label "~", hard disk), unless home is empty, not
//      absolute or the root;
//   3. the user folders of <configHome>/user-dirs.dirs (ParseUserDirs);
//   4. the GTK bookmarks of <configHome>/gtk-3.0/bookmarks or, when that
//      file cannot be read, of <home>/.gtk-bookmarks (ParseBookmarks);
//   5. each mounted removable, optical or network file system in the order of
//      the mounts file (label: the mount point's last component).
// A mount is network when its type is a network file system (nfs, nfs4, cifs,
// smb3, sshfs, 9p, ...); optical when its type is iso9660 or udf or its device
// is /dev/sr*; removable when its device is a block device whose disk has
// <sysBlock>/<disk>/removable = 1, or when it is mounted below /media/ or
// /run/media/. Other mounts are not places. The octal escapes of the mounts
// file (\040 for a blank) are decoded. A mount point that is already a place
// (the root, home, an earlier line) is not listed twice. An unreadable mounts
// file gives no mounts. Every folder is listed once, at its first place.
std::vector<DriveItem> ListPlaces(const std::string& strMountsFile = "/proc/self/mounts",
                                  const std::string& strSysBlock = "/sys/block",
                                  const std::string& strHome = HomeFolder(),
                                  const std::string& strConfigHome = ConfigFolder());

// The index of the home folder's item in a list made by ListPlaces (the item
// the window selects at start), or -1 when there is none.
int FindHomePlace(const std::vector<DriveItem>& places, const std::string& strHome = HomeFolder());
