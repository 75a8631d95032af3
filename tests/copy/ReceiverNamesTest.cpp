#include <gtest/gtest.h>

#include "ReceiverNames.h"

TEST(ReceiverNamesTest, WhichNamesMayBeJoinedIntoPaths) {
    struct Case { std::string name; bool entry; bool local; };
    const Case cases[] = {
        {"news.ts", true, true},
        {".hidden", true, true},
        {"...", true, true},
        {"a\\b", true, false},            // a separator elsewhere
        {"", false, false},               // a short listing's leftover
        {".", false, false},
        {"..", false, false},
        {"a/b", false, false},
        {"/", false, false},
        {std::string("a\0b", 3), false, false},
        {"\xB4\xBA\xBD\xBA.ts", true, true},  // bytes of another character set
        // The pattern of our private receive folders is ours alone: a PC
        // folder of that name would be taken for a stale one and emptied.
        {".quorvane-123-abcdef", true, false},
        {".quorvane-notours", true, true},
        {".quorvane-12a-abcdef", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsReceiverEntryName(c.name), c.entry);
        EXPECT_EQ(IsSafeLocalName(c.name), c.local);
    }
    EXPECT_FALSE(IsReceiverNameTooLong(std::string(59, 'a')));
    EXPECT_TRUE(IsReceiverNameTooLong(std::string(60, 'a')));
}

TEST(ReceiverNamesTest, TheReceiversOwnFoldersAreProtected) {
    struct Case { const char* folder; const char* name; bool bProtected; };
    const Case cases[] = {
        {"/", "MP3", true},          {"/", "MP3 Music", true},  {"/", "Image", true},
        {"/", "Images", true},       {"/", "mp3", false},       {"/", "image", false},
        {"/MP3", "song.mp3", false}, {"/MP3", "MP3 Album", true},
        {"/MP3/", "MP3 Album", true},  // a folder given with its trailing "/"
        {"/Music", "MP3", false},    {"/Image", "Image1.ppm", true},
        {"/Image", "photo.ppm", false}, {"/", "Movies", false}, {"/", ".hidden", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProtectedReceiverEntry(c.folder, c.name), c.bProtected) << c.folder << " " << c.name;
}
