// Settings store against a temporary settings file.
#include "SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

class SettingsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing six X characters in place, so the template must be a
        // writable buffer ending in exactly "XXXXXX"; data() gives that buffer.
        std::string strTemplate = (fs::temp_directory_path() / "quorvane-settings-XXXXXX").string();
        // An assertion in SetUp stops the test, so no test body runs against a folder that was
        // never made.
        ASSERT_NE(::mkdtemp(strTemplate.data()), nullptr);
        m_dir = strTemplate;
        m_file = m_dir / "settings.reg";
        // Saved before UsePath overwrites it; the optional tells an unset variable apart from one
        // set to an empty string, so TearDown can restore either state.
        if (const char* p = std::getenv("QUORVANE_SETTINGS"))
            m_strSavedEnv = p;
        UsePath(m_file);
    }

    void TearDown() override
    {
        // The error_code overloads keep a missing or half-deleted folder from throwing out of
        // TearDown.
        std::error_code ec;
        // Permission tests leave the file at 0200 and folders at 0500; every entry and then the
        // folder itself is set back to 0700 first, because remove_all needs write access to each
        // folder to delete what is in it.
        for (const auto& entry : fs::recursive_directory_iterator(m_dir, ec))
            ::chmod(entry.path().c_str(), 0700);
        ::chmod(m_dir.c_str(), 0700);
        fs::remove_all(m_dir, ec);
        // Restored so that the path set here does not leak into later tests, such as SettingsPath,
        // that read the environment themselves.
        if (m_strSavedEnv)
            ::setenv("QUORVANE_SETTINGS", m_strSavedEnv->c_str(), 1);
        else
            ::unsetenv("QUORVANE_SETTINGS");
    }

    // Overwrites any value already set, so a test can move the store to another path halfway
    // through.
    static void UsePath(const fs::path& path)
    {
        ::setenv("QUORVANE_SETTINGS", path.c_str(), 1);
    }

    // Binary mode keeps "\r\n" as given, so CRLF files reach the parser unchanged; it always
    // writes m_file, whatever path UsePath last set.
    void WriteFile(const std::string& strText) const
    {
        std::ofstream(m_file, std::ios::binary) << strText;
    }

    // Reads the whole file without newline translation, so the comparisons below are byte for
    // byte.
    static std::string ReadFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Reads from HKEY_LOCAL_MACHINE under SETTINGS_SUBKEY; the tests expect -1 for a missing,
    // unreadable or unusable value, which a stored -1 cannot be told apart from.
    static std::int32_t Read(const char* pName)
    {
        return ReadSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, pName);
    }

    // The tests expect 1 on success and 0 on any failure.
    static int Write(const char* pName, std::int32_t nValue)
    {
        return WriteSettingDword(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, pName, nValue);
    }

    // Permission tests mean nothing to root, who may read and write anyway.
    static bool IsRoot() { return ::geteuid() == 0; }

    fs::path m_dir;
    // The path every test starts with; tests that need another one call UsePath and leave this
    // field as it is.
    fs::path m_file;
    std::optional<std::string> m_strSavedEnv;
};

} // namespace

// Reading a missing file returns -1 and creates nothing; only the first write creates the file.
TEST_F(SettingsStoreTest, MissingFileReadsMissingAndFirstWriteCreatesIt)
{
    EXPECT_EQ(Read(SETTING_LANGUAGE), -1);
    EXPECT_FALSE(fs::exists(m_file)) << "reading must not create the file";

    EXPECT_EQ(Write(SETTING_LANGUAGE, 0), 1);
    // The second value goes below the first in the same section, in the order written.
    EXPECT_EQ(Write(SETTING_SHOW_STATUS, 1), 1);
    EXPECT_EQ(Read(SETTING_LANGUAGE), 0);
    EXPECT_EQ(Read(SETTING_SHOW_STATUS), 1);

    // Expected layout: header line, blank line, section line with the root and full key path, one
    // line per value as eight lowercase hex digits, then a closing blank line, all with LF
    // endings.
    EXPECT_EQ(ReadFile(m_file), "Windows Registry Editor Version 5.00\n"
                                "\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra Digital\\STBUSB]\n"
                                "\"Language\"=dword:00000000\n"
                                "\"ShowStatus\"=dword:00000001\n"
                                "\n");

    // Rewriting a value replaces it in place; negative numbers round-trip
    // as their 32-bit pattern.
    EXPECT_EQ(Write(SETTING_LANGUAGE, -1), 1);
    EXPECT_NE(ReadFile(m_file).find("\"Language\"=dword:ffffffff\n"), std::string::npos);
    EXPECT_EQ(Read(SETTING_LANGUAGE), -1);
    EXPECT_EQ(Write(SETTING_LANGUAGE, 3), 1);
    EXPECT_EQ(Read(SETTING_LANGUAGE), 3);
}

// Every value type is read through a four-byte buffer: the first four data bytes taken
// little-endian, with missing bytes as zero, so "Binary"=hex:01,02 gives 0x00000201.
TEST_F(SettingsStoreTest, ValuesOfEveryTypeReadAsTheirFirstFourBytes)
{
    // One "00" and 100 ",01" make 101 bytes; strFull's "07" and 99 ",01" make 100 bytes, the two
    // sides of the size limit.
    std::string strBig = "\"Big\"=hex:00";
    for (int i = 1; i < 101; ++i)
        strBig += ",01";
    std::string strFull = "\"Full\"=hex:07";
    for (int i = 1; i < 100; ++i)
        strFull += ",01";

    // CRLF line endings, a lone "-" deletion marker, a default value "@" and a hex(7) value
    // continued on an indented line all have to be parsed.
    WriteFile("Windows Registry Editor Version 5.00\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra Digital\\STBUSB]\r\n"
              "\"Three\"=dword:00000003\r\n"
              "\"Negative\"=dword:FFFFFFFF\r\n"
              "\"Short\"=dword:1f\r\n"
              "\"String\"=\"12\"\r\n"
              "\"LongString\"=\"abcdefgh\"\r\n"
              "\"Empty\"=\"\"\r\n"
              "\"Escaped\"=\"\\\"\\\\x\"\r\n"
              "\"Binary\"=hex:01,02\r\n"
              "\"Multi\"=hex(7):41,00,42,\\\r\n"
              "  00,00\r\n"
              "\"NoData\"=hex:\r\n" +
              strBig + "\r\n" + strFull + "\r\n" +
              "\"BadDword\"=dword:xyz\r\n"
              "\"Deleted\"=-\r\n"
              "@=dword:00000005\r\n");

    const std::vector<std::pair<const char*, std::int32_t>> vecCases = {
        {"Three", 3},
        {"THREE", 3}, // value names match case-insensitively
        {"Negative", -1},
        {"Short", 0x1f},
        {"String", 0x3231},          // '1' '2' NUL
        {"LongString", 0x64636261},  // "abcd"
        {"Empty", 0},                // only the terminator
        {"Escaped", 0x00785c22},     // '"' '\' 'x' NUL
        {"Binary", 0x0201},
        {"Multi", 0x00420041},       // continued over two lines
        {"NoData", 0},
        {"Big", -1},                 // 101 bytes do not fit the query buffer
        {"Full", 0x01010107},        // 100 bytes do
        {"BadDword", -1},
        {"Deleted", -1},
        {"Absent", -1},
        {nullptr, 5},                // the key's default value
    };
    // A null name asks for the default value, written "@" in the file.
    for (const auto& [pName, nExpected] : vecCases)
        EXPECT_EQ(Read(pName), nExpected) << (pName ? pName : "(default)");

    // Key paths are compared without case, like value names.
    EXPECT_EQ(ReadSettingDword(HKEY_LOCAL_MACHINE, "software\\veltra digital\\stbusb", "Three"), 3)
        << "key paths match case-insensitively";
    // The parent key holds no values of its own; its child's values are not found through it.
    EXPECT_EQ(ReadSettingDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Veltra Digital", "Three"), -1);
}

// A null subkey fails on every entry point before the file is created.
TEST_F(SettingsStoreTest, NullSubKeyFailsWithoutTouchingTheFile)
{
    EXPECT_EQ(ReadSettingDword(HKEY_LOCAL_MACHINE, nullptr, SETTING_LANGUAGE), -1);
    EXPECT_EQ(WriteSettingDword(HKEY_LOCAL_MACHINE, nullptr, SETTING_LANGUAGE, 1), 0);
    // Even a write open with a null subkey creates nothing.
    EXPECT_FALSE(OpenSettingsKey(HKEY_LOCAL_MACHINE, nullptr, KEY_WRITE));
    EXPECT_FALSE(fs::exists(m_file));
}

// A root handle the store does not know, here 0x12345678 and 0, is treated as HKEY_LOCAL_MACHINE,
// so its value is read back through Read.
TEST_F(SettingsStoreTest, UnknownRootMeansLocalMachine)
{
    EXPECT_EQ(WriteSettingDword(0x12345678u, SETTINGS_SUBKEY, "Language", 2), 1);
    EXPECT_EQ(Read("Language"), 2);
    EXPECT_EQ(ReadSettingDword(0u, SETTINGS_SUBKEY, "Language"), 2);

    // The other predefined roots are separate trees.
    EXPECT_EQ(ReadSettingDword(HKEY_CURRENT_USER, SETTINGS_SUBKEY, "Language"), -1);
    // Writing under HKEY_CURRENT_USER adds a section of its own and leaves the HKEY_LOCAL_MACHINE
    // value 2 as it was.
    EXPECT_EQ(WriteSettingDword(HKEY_CURRENT_USER, SETTINGS_SUBKEY, "Language", 1), 1);
    EXPECT_EQ(ReadSettingDword(HKEY_CURRENT_USER, SETTINGS_SUBKEY, "Language"), 1);
    EXPECT_EQ(Read("Language"), 2);
    EXPECT_NE(ReadFile(m_file).find("[HKEY_CURRENT_USER\\SOFTWARE\\Veltra Digital\\STBUSB]"),
              std::string::npos);
}

// Opening for reading never creates the key; opening for writing creates it, file included, after
// which a read open succeeds.
TEST_F(SettingsStoreTest, OpenKeyCreatesOnlyForWriting)
{
    EXPECT_FALSE(OpenSettingsKey(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, KEY_READ));
    EXPECT_FALSE(fs::exists(m_file));
    EXPECT_TRUE(OpenSettingsKey(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, KEY_WRITE));
    EXPECT_TRUE(OpenSettingsKey(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, KEY_READ));
    EXPECT_EQ(Read(SETTING_LANGUAGE), -1) << "a new key holds no values";
}

// A write changes only the lines it must: comments, other sections, continued values and unparsed
// lines stay byte for byte.
TEST_F(SettingsStoreTest, WriteKeepsEverythingElseInTheFile)
{
    const std::string strOriginal =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "; kept as written\n"
        "[HKEY_CURRENT_USER\\Other]\n"
        "\"Name\"=\"value with \\\"quotes\\\"\"\n"
        "\"Blob\"=hex(2):25,00,48,00,\\\n"
        "  00,00\n"
        "this line is not understood\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra Digital\\STBUSB]\n"
        "\"Language\"=dword:00000002\n"
        "\"Custom\"=\"x\"\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\After]\n"
        "\"Language\"=dword:00000009\n";
    WriteFile(strOriginal);

    // Language already exists in the key, so its line is rewritten where it stands.
    EXPECT_EQ(Write(SETTING_LANGUAGE, 1), 1);
    // ShowStatus is new, so it is added at the end of the first matching section, after "Custom"
    // and before the blank line, not in the [After] section.
    EXPECT_EQ(Write(SETTING_SHOW_STATUS, 0), 1);

    // Language replaced in place, ShowStatus added to its own key, all the
    // rest byte for byte as before.
    std::string strExpected = strOriginal;
    // The expected text is the original with just that block swapped.
    const std::string strOld = "\"Language\"=dword:00000002\n\"Custom\"=\"x\"\n";
    strExpected.replace(strExpected.find(strOld), strOld.size(),
                        "\"Language\"=dword:00000001\n\"Custom\"=\"x\"\n"
                        "\"ShowStatus\"=dword:00000000\n");
    EXPECT_EQ(ReadFile(m_file), strExpected);

    EXPECT_EQ(Read(SETTING_LANGUAGE), 1);
    EXPECT_EQ(Read(SETTING_SHOW_STATUS), 0);
    // The [After] key keeps its own Language of 9, so the write only touched the settings key's
    // section.
    EXPECT_EQ(ReadSettingDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\After", "Language"), 9);
    // hex(2):25,00,48,00 gives the bytes 0x25 0x00 0x48 0x00, read little-endian as 0x00480025.
    EXPECT_EQ(ReadSettingDword(HKEY_CURRENT_USER, "Other", "Blob"), 0x00480025);

    // Only the settings file is left in the folder: no temporary files.
    std::vector<std::string> vecNames;
    // A single entry shows that any file used while rewriting is gone once Write returns.
    for (const auto& entry : fs::directory_iterator(m_dir))
        vecNames.push_back(entry.path().filename().string());
    EXPECT_EQ(vecNames, std::vector<std::string>{"settings.reg"});
}

TEST_F(SettingsStoreTest, NewValueIsNotSwallowedByACutOffContinuation)
{
    // The last line of the file ends in a continuation backslash with
    // nothing after it; a value added below it would be read as part of it.
    for (const std::string strEnd : {"\"Blob\"=hex:01,\\\n", "\"Blob\"=hex:01,\\", "@=\"cut \\"})
    {
        // The file has no header line and is still read as a settings file.
        WriteFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra Digital\\STBUSB]\n\"Language\"=dword:00000002\n" +
                  strEnd);
        EXPECT_EQ(Write(SETTING_SHOW_STATUS, 7), 1) << strEnd;
        EXPECT_EQ(Read(SETTING_SHOW_STATUS), 7) << strEnd;
        EXPECT_EQ(Read(SETTING_LANGUAGE), 2) << strEnd;
        // When strEnd holds no '\n', find returns npos and substr takes the whole string; either
        // way the cut line must still be in the file.
        EXPECT_NE(ReadFile(m_file).find(strEnd.substr(0, strEnd.find('\n'))), std::string::npos) << strEnd;
    }
}

TEST_F(SettingsStoreTest, NamesThatWouldBreakTheFileAreRefused)
{
    // A newline and a bracket in a value name would start a new section, so the write is refused
    // before any file is created.
    EXPECT_EQ(Write("Evil\n[HKEY_USERS\\X]", 1), 0);
    // The same holds for a key path carrying "]" and a newline.
    EXPECT_EQ(WriteSettingDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\]\n[X", "Language", 1), 0);
    EXPECT_FALSE(fs::exists(m_file));

    // Quotes and backslashes in a value name are escaped and read back.
    EXPECT_EQ(Write("Odd \"name\" \\ here", 4), 1);
    // The name is found again only if its escaping on write and unescaping on read agree.
    EXPECT_EQ(Read("Odd \"name\" \\ here"), 4);
}

TEST_F(SettingsStoreTest, UnreadableFileIsNeitherReadNorOverwritten)
{
    if (IsRoot())
        GTEST_SKIP() << "root reads every file";
    WriteFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra Digital\\STBUSB]\n"
              "\"Language\"=dword:00000002\n");
    // Mode 0200 lets the owner write but not read; the test stops if chmod fails, since the cases
    // below would mean nothing.
    ASSERT_EQ(::chmod(m_file.c_str(), 0200), 0);

    EXPECT_EQ(Read(SETTING_LANGUAGE), -1);
    // The store does not rebuild a file it cannot read, so the write fails and the old contents
    // survive.
    EXPECT_EQ(Write(SETTING_LANGUAGE, 0), 0);
    EXPECT_FALSE(OpenSettingsKey(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, KEY_WRITE));

    ASSERT_EQ(::chmod(m_file.c_str(), 0600), 0);
    EXPECT_EQ(Read(SETTING_LANGUAGE), 2) << "the unreadable file was replaced";
}

TEST_F(SettingsStoreTest, UnwritableFolderFailsQuietly)
{
    if (IsRoot())
        GTEST_SKIP() << "root writes every folder";
    const fs::path locked = m_dir / "locked";
    fs::create_directory(locked);
    // The file would sit two levels below the locked folder, so "sub" would have to be created
    // inside it.
    UsePath(locked / "sub" / "settings.reg");
    // Mode 0500 lets the owner list the folder but not add entries.
    ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);

    EXPECT_EQ(Write(SETTING_LANGUAGE, 1), 0);
    EXPECT_FALSE(OpenSettingsKey(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, KEY_WRITE));
    EXPECT_EQ(Read(SETTING_LANGUAGE), -1);

    // An existing file in a read-only folder cannot be replaced either, and
    // stays as it was.
    UsePath(m_file);
    // The file keeps its own write permission; only the folder is locked, yet the write must fail
    // and leave the bytes untouched.
    WriteFile("\"junk\"\n");
    // TearDown sets the folder back to 0700 before deleting it.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0500), 0);
    EXPECT_EQ(Write(SETTING_LANGUAGE, 1), 0);
    EXPECT_EQ(ReadFile(m_file), "\"junk\"\n");
}

TEST_F(SettingsStoreTest, PathsThatCannotHoldTheFileFailQuietly)
{
    // The settings path is a folder.
    fs::create_directory(m_file);
    // A folder in place of the file reads as missing and is never replaced.
    EXPECT_EQ(Read(SETTING_LANGUAGE), -1);
    EXPECT_EQ(Write(SETTING_LANGUAGE, 1), 0);
    EXPECT_FALSE(OpenSettingsKey(HKEY_LOCAL_MACHINE, SETTINGS_SUBKEY, KEY_WRITE));
    EXPECT_TRUE(fs::is_directory(m_file));

    // Its folder would have to be made below a regular file.
    const fs::path file = m_dir / "plain";
    std::ofstream(file) << "x";
    // The path runs through a regular file, so no folder can be made for it.
    UsePath(file / "settings.reg");
    EXPECT_EQ(Write(SETTING_LANGUAGE, 1), 0);
    EXPECT_EQ(Read(SETTING_LANGUAGE), -1);
    EXPECT_EQ(ReadFile(file), "x");
}

TEST_F(SettingsStoreTest, SymbolicLinkStaysALink)
{
    const fs::path target = m_dir / "real.reg";
    // The link points at a file that does not exist yet; the first write must create the target
    // and keep the link.
    fs::create_symlink(target, m_file);
    EXPECT_EQ(Write(SETTING_LANGUAGE, 2), 1);
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_NE(ReadFile(target).find("\"Language\"=dword:00000002"), std::string::npos);
    EXPECT_EQ(Read(SETTING_LANGUAGE), 2);

    // A relative link is followed from its own folder.
    fs::remove(m_file);
    // A relative target is resolved against the link's own folder, not the process's working
    // folder.
    fs::create_symlink("real.reg", m_file);
    EXPECT_EQ(Write(SETTING_LANGUAGE, 1), 1);
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_NE(ReadFile(target).find("\"Language\"=dword:00000001"), std::string::npos);
}

// A plain test without the fixture, so it saves and restores the three variables itself.
TEST(SettingsPath, EnvironmentChoosesTheFile)
{
    const auto save = [](const char* pName) -> std::optional<std::string> {
        const char* p = std::getenv(pName);
        return p ? std::optional<std::string>(p) : std::nullopt;
    };
    const auto restore = [](const char* pName, const std::optional<std::string>& str) {
        if (str)
            ::setenv(pName, str->c_str(), 1);
        else
            ::unsetenv(pName);
    };
    const auto savedSettings = save("QUORVANE_SETTINGS");
    const auto savedXdg = save("XDG_CONFIG_HOME");
    const auto savedHome = save("HOME");

    ::setenv("QUORVANE_SETTINGS", "/tmp/x/explicit.reg", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    ::setenv("HOME", "/tmp/home", 1);
    // An explicit QUORVANE_SETTINGS wins over the other two variables.
    EXPECT_EQ(SettingsFilePath(), "/tmp/x/explicit.reg");
    ::unsetenv("QUORVANE_SETTINGS");
    // Without it, an absolute XDG_CONFIG_HOME gets "quorvane/settings.reg" appended.
    EXPECT_EQ(SettingsFilePath(), "/tmp/xdg/quorvane/settings.reg");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    // A relative XDG_CONFIG_HOME counts as unset, and the path falls back to HOME plus
    // ".config/quorvane/settings.reg".
    EXPECT_EQ(SettingsFilePath(), "/tmp/home/.config/quorvane/settings.reg");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFilePath(), "/tmp/home/.config/quorvane/settings.reg");

    // Restored last so that later tests see the environment as it was.
    restore("QUORVANE_SETTINGS", savedSettings);
    restore("XDG_CONFIG_HOME", savedXdg);
    restore("HOME", savedHome);
}
