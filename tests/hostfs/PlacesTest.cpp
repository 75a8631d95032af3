// The drive combo's places, from a made-up mounts file and /sys/block.
#include <gtest/gtest.h>

#include "Places.h"
#include "TempFolder.h"

namespace {

// sda: fixed disk with sda1..sda3; sdb: removable with sdb1; nvme0n1: fixed
// with nvme0n1p1; sr0: optical.
void MakeSysBlock(const CTempFolder& tmp)
{
    // Lays out a /sys/block-like tree: one folder per disk, partition folders nested inside it,
    // and a "removable" file holding 0 or 1. sda2 and sdc1 get no folder, though both are mounted
    // below.
    for (const char* p : {"sys", "sys/sda", "sys/sda/sda1", "sys/sda/sda3", "sys/sdb", "sys/sdb/sdb1", "sys/nvme0n1",
                          "sys/nvme0n1/nvme0n1p1", "sys/sr0"})
        mkdir((tmp / p).c_str(), 0755);
    WriteFile(tmp / "sys/sda/removable", "0\n");
    WriteFile(tmp / "sys/sdb/removable", "1\n");
    WriteFile(tmp / "sys/nvme0n1/removable", "0\n");
    WriteFile(tmp / "sys/sr0/removable", "1\n");
}

std::string Describe(const DriveItem& item)
{
    // One string per item lets the whole list compare in a single EXPECT_EQ with readable failure
    // output.
    return std::to_string(item.nImage) + " " + item.strText + " " + item.strPath;
}

}  // namespace

TEST(Places, RootHomeThenRemovableOpticalAndNetworkMountsInFileOrder)
{
    CTempFolder tmp;
    MakeSysBlock(tmp);
    // The lines follow the /proc/mounts layout, where \040 and \134 are octal escapes for a space
    // and a backslash. The expectation below shows them decoded in both text and path. The file
    // also holds pseudo file systems, a loop mount, a repeated sdb1 line, a second mount of sda1
    // at the home, and a malformed last line.
    WriteFile(tmp / "mounts",
              "sysfs /sys sysfs rw,nosuid 0 0\n"
              "/dev/sda1 / ext4 rw,relatime 0 0\n"
              "/dev/sda2 /home ext4 rw 0 0\n"
              "tmpfs /run tmpfs rw 0 0\n"
              "/dev/sdb1 /mnt/My\\040Stick vfat rw 0 0\n"
              "/dev/sr0 /mnt/cdrom iso9660 ro 0 0\n"
              "server:/export /net/data nfs4 rw 0 0\n"
              "//nas/share /mnt/nas\\134x cifs rw 0 0\n"
              "/dev/nvme0n1p1 /media/u/DATA ext4 rw 0 0\n"
              "/dev/sda3 /mnt/other ext4 rw 0 0\n"
              "/dev/sdc1 /run/media/u/CAM exfat rw 0 0\n"
              "/dev/sdb1 /mnt/My\\040Stick vfat rw 0 0\n"
              "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
              "u@host: /home/u/remote fuse.sshfs rw 0 0\n"
              "/dev/sda1 /home/u ext4 rw 0 0\n"
              "/dev/sr1 /mnt/dvd udf ro 0 0\n"
              "broken line\n");

    // The home is passed with a trailing slash, yet the expected home item's path is "/home/u" and
    // its text is "~". The configuration folder does not exist, so only mounts contribute.
    const std::vector<DriveItem> places = ListPlaces(tmp / "mounts", tmp / "sys", "/home/u/", tmp / "no-config");
    std::vector<std::string> got;
    for (const DriveItem& item : places) {
        got.push_back(Describe(item));
        EXPECT_EQ(item.nLevel, 1);
    }
    // Root and home come first with image 4, then the mounts in file order. Removable devices and
    // mounts under /media or /run/media get 5 (nvme0n1p1 is on a fixed disk but under /media).
    // Optical gets 6: sr0 by its removable flag, and sr1 with no sys folder at all. nfs4, cifs and
    // fuse.sshfs get 7. sysfs, tmpfs, squashfs, /mnt/other on fixed sda3, the repeated sdb1, the
    // home mount and the broken line give no item.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "4 / /",
                       "4 ~ /home/u",
                       "5 My Stick /mnt/My Stick",
                       "6 cdrom /mnt/cdrom",
                       "7 data /net/data",
                       "7 nas\\x /mnt/nas\\x",
                       "5 DATA /media/u/DATA",
                       "5 CAM /run/media/u/CAM",
                       "7 remote /home/u/remote",
                       "6 dvd /mnt/dvd",
                   }));
    // FindHomePlace returns the home item's index, here 1, right after the root.
    EXPECT_EQ(FindHomePlace(places, "/home/u"), 1);
}

TEST(Places, WithoutMountsOrHome)
{
    CTempFolder tmp;
    // Reduces a list to its paths, because only which paths appear matters in this test.
    auto paths = [](const std::vector<DriveItem>& places) {
        std::vector<std::string> v;
        for (const DriveItem& item : places)
            v.push_back(item.strPath);
        return v;
    };
    // An unreadable mounts file leaves the root and home.
    EXPECT_EQ(paths(ListPlaces(tmp / "missing", tmp / "sys", "/home/u", tmp / "no-config")),
              (std::vector<std::string>{"/", "/home/u"}));
    // A home that is unknown, relative or the root itself adds no item.
    for (const char* pHome : {"", "relative/home", "/"}) {
        SCOPED_TRACE(pHome);
        // Each of these homes must leave the root as the only item, and FindHomePlace must report
        // -1.
        const std::vector<DriveItem> places = ListPlaces(tmp / "missing", tmp / "sys", pHome, tmp / "no-config");
        EXPECT_EQ(paths(places), std::vector<std::string>{"/"});
        EXPECT_EQ(FindHomePlace(places, pHome), -1);
    }
}

TEST(Places, RealSystemStartsWithRootAndHome)
{
    // Uses the real mounts and home through the defaults, so only the root coming first is
    // certain. The home is checked at index 1 only when HomeFolder gives a usable non-root path.
    const std::vector<DriveItem> places = ListPlaces();
    ASSERT_FALSE(places.empty());
    EXPECT_EQ(places[0].strPath, "/");
    if (!HomeFolder().empty() && HomeFolder() != "/") {
        EXPECT_EQ(FindHomePlace(places), 1);
    }
}

// A fake home with its user folders, a configuration folder with a
// user-dirs.dirs and GTK bookmarks (bad lines included), and mounts.
class UserPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "home/work" is later both a bookmark and a mount target, "home/Café" has a non-ASCII
        // name reached through a percent-encoded bookmark, and notes.txt is a file.
        for (const char* p : {"home", "home/Videos", "home/Musik", "home/My Pictures", "home/Desktop",
                              "home/work", "home/Café", "other", "config", "config/gtk-3.0"})
            mkdir((m_tmp / p).c_str(), 0755);
        WriteFile(m_tmp / "home/notes.txt", "x");
        m_strHome = m_tmp / "home";
    }

    // Lists the places from the fixture's mounts file and m_tmp/sys, which SetUp never creates, so
    // no mount is ever classed by its sys entry.
    std::vector<std::string> Places(const std::string& strConfig)
    {
        std::vector<std::string> vec;
        for (const DriveItem& item : ListPlaces(m_tmp / "mounts", m_tmp / "sys", m_strHome, strConfig))
            vec.push_back(std::to_string(item.nImage) + " " + item.strText + " " + item.strPath);
        return vec;
    }

    CTempFolder m_tmp;
    std::string m_strHome;
};

TEST_F(UserPlaces, UserFoldersAndBookmarksComeBetweenHomeAndTheMounts)
{
    const std::string& h = m_strHome;
    // Written in another order than the list shows them; Downloads does not
    // exist, Templates is not a place, Public is switched off (home itself).
    WriteFile(m_tmp / "config/user-dirs.dirs",
              "# This file is written by xdg-user-dirs-update\n"
              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
              "XDG_TEMPLATES_DIR=\"$HOME/work\"\n"
              "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n"
              "  XDG_MUSIC_DIR = \"${HOME}/Musik\"  # German setup\n"
              "XDG_PICTURES_DIR=\"$HOME/My Pictures\"\n"
              "XDG_VIDEOS_DIR=\"" + m_tmp.Path() + "/other\"\n"
              "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    WriteFile(m_tmp / "config/gtk-3.0/bookmarks",
              "file://" + h + "/work Work in progress\n"
              "sftp://server/home/u Server\n"
              "file://" + h + "/Caf%C3%A9\r\n"
              "file://" + h + "/gone Gone\n"
              "file://" + h + "/notes.txt\n"
              "file://" + h + "/Videos Duplicate\n"
              "file://otherhost" + h + "/work Remote\n"
              "file://" + h + "/bad%2\n"
              "\n"
              "file://localhost" + m_tmp.Path() + "/other/\n");
    // The older bookmarks file is not read while the newer one exists.
    WriteFile(h + "/.gtk-bookmarks", "file://" + h + "/Desktop Old\n");
    // Only the vfat stick gives a mount item. The nfs mount at home/work adds nothing, because
    // that path is already a bookmark.
    WriteFile(m_tmp / "mounts", "/dev/sdb1 /media/u/STICK vfat rw 0 0\n"
                                "server:/x " + h + "/work nfs4 rw 0 0\n");

    // User folders come in a fixed order, not file order: Videos, Music, Pictures, then Desktop.
    // The later XDG_VIDEOS_DIR line wins over the earlier one. Bookmarks keep their file order and
    // take the text after the URI as label, else the last path part. The sftp, gone, file,
    // duplicate, other-host and bad-escape lines give nothing. A CRLF ending and a trailing slash
    // are accepted.
    EXPECT_EQ(Places(m_tmp / "config"), (std::vector<std::string>{
                                            "4 / /",
                                            "4 ~ " + h,
                                            "9 Videos " + h + "/Videos",
                                            "10 Musik " + h + "/Musik",
                                            "11 My Pictures " + h + "/My Pictures",
                                            "3 Desktop " + h + "/Desktop",
                                            "13 Work in progress " + h + "/work",
                                            "13 Café " + h + "/Café",
                                            "13 other " + m_tmp.Path() + "/other",
                                            "5 STICK /media/u/STICK",
                                        }));
}

TEST_F(UserPlaces, WithoutConfigFilesTheOlderBookmarksAreRead)
{
    const std::string& h = m_strHome;
    // With no gtk-3.0/bookmarks present, this older file is the one read; its label-less line
    // takes the folder's name "work".
    WriteFile(h + "/.gtk-bookmarks", "file://" + h + "/work\n");
    EXPECT_EQ(Places(m_tmp / "config"),
              (std::vector<std::string>{"4 / /", "4 ~ " + h, "13 work " + h + "/work"}));
    // No configuration folder at all (home unknown to the caller).
    EXPECT_EQ(Places(""), (std::vector<std::string>{"4 / /", "4 ~ " + h, "13 work " + h + "/work"}));
}

TEST(Places, UserDirsValues)
{
    CTempFolder tmp;
    mkdir((tmp / "Music").c_str(), 0755);
    mkdir((tmp / "a\"b").c_str(), 0755);
    const std::string& home = tmp.Path();
    struct Case {
        std::string strLine;
        std::string strExpected;  // the Music place's path, or "" for none
    } const aCases[] = {
        {"XDG_MUSIC_DIR=\"$HOME/Music\"", home + "/Music"},
        {"XDG_MUSIC_DIR=\"${HOME}/Music/\"", home + "/Music"},
        {"XDG_MUSIC_DIR=$HOME/Music", home + "/Music"},
        {"XDG_MUSIC_DIR=\"" + home + "/Music\"", home + "/Music"},
        {"XDG_MUSIC_DIR=\"$HOME/a\\\"b\"", home + "/a\"b"},
        {"XDG_MUSIC_DIR=\"$HOME\"", ""},          // switched off
        {"XDG_MUSIC_DIR=\"Music\"", ""},          // relative
        {"XDG_MUSIC_DIR=\"$HOMEMusic\"", ""},     // not $HOME
        {"XDG_MUSIC_DIR=\"$HOME/Music", ""},       // quote not closed
        {"XDG_MUSIC_DIR=\"$HOME/Music\" x", ""},  // text after the quote
        {"# XDG_MUSIC_DIR=\"$HOME/Music\"", ""},
        {"XDG_MUSIC_DIR", ""},
        {"XDG_MUSIC_DIR=\"$HOME/Missing\"", ""},
        {"XDG_MUSIC_DIR=\"/\"", ""},
    };
    // Each line is parsed alone against the home. A valid line gives exactly one item with the
    // music image. Any rejected line, whether switched off, relative, unterminated, followed by
    // text, commented, valueless, missing or the root, gives none. Trailing slashes are dropped,
    // quotes are optional and \" stands for a quote.
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.strLine);
        const std::vector<DriveItem> items = ParseUserDirs(c.strLine + "\n", home);
        if (c.strExpected.empty()) {
            EXPECT_TRUE(items.empty());
        } else {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].strPath, c.strExpected);
            EXPECT_EQ(items[0].nImage, PLACE_IMAGE_MUSIC);
        }
    }
    // Without a home, $HOME means nothing.
    EXPECT_TRUE(ParseUserDirs("XDG_MUSIC_DIR=\"$HOME/Music\"", "").empty());
}

TEST(Places, FileUris)
{
    struct Case {
        const char* pUri;
        bool bOk;
        std::string strPath;
    } const aCases[] = {
        {"file:///home/u/a%20b", true, "/home/u/a b"},
        {"file://localhost/x", true, "/x"},
        {"FILE:///x", true, "/x"},
        {"file:/x", true, "/x"},
        {"file:///%E4%B8%AD%ff", true, "/\xE4\xB8\xAD\xFF"},
        {"file:///a%2Fb", true, "/a/b"},
        {"file://host/x", false, ""},
        {"file://", false, ""},
        {"file:x", false, ""},
        {"file:///a%2", false, ""},
        {"file:///a%zz", false, ""},
        {"file:///a%00b", false, ""},
        {"file:///a?b", false, ""},
        {"file:///a#b", false, ""},
        {"file:///a b", false, ""},
        {"http://x/y", false, ""},
        {"", false, ""},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pUri);
        // strPath starts as "old" so the failing cases show it is reset to an empty string, not
        // left as it was.
        std::string strPath = "old";
        // %2F decodes to a slash and %ff to a raw byte, but %00, bad escapes, '?', '#', a raw
        // space and any host other than localhost are refused.
        EXPECT_EQ(FileUriToPath(c.pUri, strPath), c.bOk);
        EXPECT_EQ(strPath, c.strPath);
    }
    // Every byte goes there and back.
    std::string strAll = "/";
    // Bytes 1 to 255 are all covered, with NUL left out since %00 is refused. The round trip
    // proves PathToFileUri escapes every byte that FileUriToPath would refuse or read differently.
    for (int b = 1; b < 256; ++b)
        strAll.push_back(static_cast<char>(b));
    std::string strBack;
    EXPECT_TRUE(FileUriToPath(PathToFileUri(strAll), strBack));
    EXPECT_EQ(strBack, strAll);
    // A non-ASCII character is escaped byte by byte, while slashes stay as they are.
    EXPECT_EQ(PathToFileUri("/a b/ü"), "file:///a%20b/%C3%BC");
}
