// The drive combo: its places, selection, drawing and pictures, and the main
// window's reaction to a drive change.
#include "UiTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "AppSettings.h"
#include "Catalogue.h"
#include "DriveCombo.h"
#include "DrivePictures.h"
#include "main/StbDlg.h"

namespace
{

namespace fs = std::filesystem;

// Exposes the drawing of one item.
class CDrawableCombo : public CDriveCombo {
public:
    using CDriveCombo::CDriveCombo;
    using CDriveCombo::OnDrawBackground;
    using CDriveCombo::OnDrawItem;
};

class DriveComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nLanguage = LANGUAGE_ENGLISH;
        BuildCatalogue();
        // The root name carries the process id and the test name, so parallel runs and consecutive
        // tests never share a tree, and remove_all first clears anything an aborted earlier run
        // left behind.
        m_root = fs::temp_directory_path() /
                 ("quorvane-drives-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "home" / "u");
        fs::create_directories(m_root / "sys" / "sdb" / "sdb1");
        fs::create_directories(m_root / "sys" / "sda" / "sda1");
        // sdb is marked removable and sda is not, so with the mounts below the first test expects
        // /dev/sdb1 to get the removable picture and /dev/sda1 the hard disk picture.
        std::ofstream(m_root / "sys" / "sdb" / "removable") << "1\n";
        std::ofstream(m_root / "sys" / "sda" / "removable") << "0\n";
        // The table has five lines: root, a vfat stick, an iso9660 disc, a tmpfs and an nfs4
        // share. The first test expects the tmpfs line to be left out and the other three mounts
        // to follow root and home in table order.
        std::ofstream(m_root / "mounts") << "/dev/sda1 / ext4 rw 0 0\n"
                                            "/dev/sdb1 /media/u/STICK vfat rw 0 0\n"
                                            "/dev/sr0 /mnt/cdrom iso9660 ro 0 0\n"
                                            "tmpfs /run tmpfs rw 0 0\n"
                                            "server:/export /net/data nfs4 rw 0 0\n";
        // The combo is a child of a shown frame, so it has a font and a real window to draw with.
        // The frame owns the combo, so TearDown destroys only the frame.
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "drives");
        m_pCombo = new CDrawableCombo(m_pFrame, IDC_DRIVE_COMBO, wxPoint(4, 4), wxSize(120, 24));
        m_pFrame->Show();
    }

    // Frame and dialog are destroyed first, ProcessIdle then runs the delayed deletion of those
    // top-level windows, and only after that is the temporary tree removed.
    void TearDown() override
    {
        if (m_pFrame != nullptr)
            m_pFrame->Destroy();
        if (m_pDlg != nullptr)
            m_pDlg->Close(true);
        wxTheApp->ProcessIdle();
        fs::remove_all(m_root);
    }

    // Passes the four fixture paths in the order mounts table, block-device tree, home folder,
    // config folder.
    void Fill()
    {
        m_pCombo->FillDrives((m_root / "mounts").string(), (m_root / "sys").string(),
                             (m_root / "home" / "u").string(), (m_root / "config").string());
    }

    // Draws item n as the list draws it into a bitmap; returns the image.
    wxImage DrawItem(int n, int nFlags, const wxSize& size = wxSize(100, 24))
    {
        wxBitmap bmp(size, 24);
        {
            wxMemoryDC dc(bmp);
            dc.SetFont(m_pCombo->GetFont());
            const wxRect rect(wxPoint(0, 0), size);
            // The background is drawn before the item, as the owner-drawn list does, so the item
            // lands on top of the highlight or window colour.
            m_pCombo->OnDrawBackground(dc, rect, n, nFlags);
            m_pCombo->OnDrawItem(dc, rect, n, nFlags);
        }
        // The memory DC has gone out of scope by now, so the drawing is in the bitmap and the
        // bitmap is free of the DC when it is converted.
        return bmp.ConvertToImage();
    }

    static wxColour Pixel(const wxImage& img, int x, int y)
    {
        return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
    }

    fs::path m_root;
    wxFrame* m_pFrame = nullptr;
    CDrawableCombo* m_pCombo = nullptr;
    CStbDlg* m_pDlg = nullptr;
};

// Root comes first, then home shown as "~", then the mounts in table order. Every item is on level
// 1, and its picture follows the removable flag or the filesystem type.
TEST_F(DriveComboTest, FillDrivesListsThePlacesInOrderAndSelectsNothing)
{
    Fill();
    const std::string strHome = (m_root / "home" / "u").string();
    struct Expected {
        const char* pText;
        std::string strPath;
        int nImage;
    } const aExpected[] = {
        {"/", "/", DRIVE_PICTURE_HARD_DISK},
        {"~", strHome, DRIVE_PICTURE_HARD_DISK},
        {"STICK", "/media/u/STICK", DRIVE_PICTURE_REMOVABLE},
        {"cdrom", "/mnt/cdrom", DRIVE_PICTURE_OPTICAL},
        {"data", "/net/data", DRIVE_PICTURE_NETWORK},
    };
    ASSERT_EQ(m_pCombo->GetCount(), std::size(aExpected));
    // The control's strings and the combo's own item records are checked separately, and the two
    // must stay the same length.
    ASSERT_EQ(m_pCombo->Items().size(), std::size(aExpected));
    for (size_t n = 0; n < std::size(aExpected); ++n)
    {
        const DriveItem* pItem = m_pCombo->Item(static_cast<int>(n));
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(m_pCombo->GetString(static_cast<unsigned>(n)), aExpected[n].pText);
        EXPECT_EQ(pItem->strText, aExpected[n].pText);
        EXPECT_EQ(pItem->strPath, aExpected[n].strPath);
        EXPECT_EQ(pItem->nImage, aExpected[n].nImage);
        EXPECT_EQ(pItem->nLevel, 1);
    }
    // Filling selects nothing, so GetSelectedPath stays empty until something is selected.
    EXPECT_EQ(m_pCombo->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(m_pCombo->GetSelectedPath(), "");

    m_pCombo->SetSelection(2);
    EXPECT_EQ(m_pCombo->GetSelectedPath(), "/media/u/STICK");

    // Filling again replaces the list.
    Fill();
    EXPECT_EQ(m_pCombo->GetCount(), std::size(aExpected));
    EXPECT_EQ(m_pCombo->Items().size(), std::size(aExpected));
    EXPECT_EQ(m_pCombo->GetSelectedPath(), "");
    // Item gives null both for the index one past the end and for -1.
    EXPECT_EQ(m_pCombo->Item(static_cast<int>(std::size(aExpected))), nullptr);
    EXPECT_EQ(m_pCombo->Item(-1), nullptr);
}

// User folders from user-dirs.dirs and GTK bookmarks go between home and the mounts. The expected
// order is Videos, Music, Pictures (named Bilder here), Downloads, Desktop, which is not the order
// of the file. The documents entry equal to $HOME, the comment and the malformed line add nothing.
TEST_F(DriveComboTest, UserFoldersAndBookmarksShowWithTheirPictures)
{
    const fs::path home = m_root / "home" / "u";
    for (const char* pName : {"Videos", "Music", "Bilder", "Downloads", "Desktop", "projects"})
        fs::create_directories(home / pName);
    fs::create_directories(m_root / "config" / "gtk-3.0");
    std::ofstream(m_root / "config" / "user-dirs.dirs")
        << "# comment\n"
           "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
           "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
           "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
           "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME\"\n"
           "not a line\n";
    // There are three bookmarks: an existing local folder labelled "Projects", an smb URL, and a
    // local folder that does not exist. Only the first is expected in the list, shown under its
    // label.
    std::ofstream(m_root / "config" / "gtk-3.0" / "bookmarks")
        << "file://" << home.string() << "/projects Projects\n"
        << "smb://nas/share NAS\n"
        << "file://" << home.string() << "/missing\n";
    Fill();

    struct Expected {
        const char* pText;
        int nImage;
    } const aExpected[] = {
        {"/", DRIVE_PICTURE_HARD_DISK},       {"~", DRIVE_PICTURE_HARD_DISK},
        {"Videos", DRIVE_PICTURE_VIDEOS},     {"Music", DRIVE_PICTURE_MUSIC},
        {"Bilder", DRIVE_PICTURE_PICTURES},   {"Downloads", DRIVE_PICTURE_DOWNLOADS},
        {"Desktop", DRIVE_PICTURE_DESKTOP},   {"Projects", DRIVE_PICTURE_BOOKMARK},
        {"STICK", DRIVE_PICTURE_REMOVABLE},   {"cdrom", DRIVE_PICTURE_OPTICAL},
        {"data", DRIVE_PICTURE_NETWORK},
    };
    ASSERT_EQ(m_pCombo->GetCount(), std::size(aExpected));
    for (size_t n = 0; n < std::size(aExpected); ++n)
    {
        SCOPED_TRACE(aExpected[n].pText);
        EXPECT_EQ(m_pCombo->GetString(static_cast<unsigned>(n)), aExpected[n].pText);
        EXPECT_EQ(m_pCombo->Item(static_cast<int>(n))->nImage, aExpected[n].nImage);
    }
    // Item 4 shows the folder's own name and keeps its real path; item 7 shows the bookmark label
    // but keeps the bookmarked path.
    EXPECT_EQ(m_pCombo->Item(4)->strPath, (home / "Bilder").string());
    EXPECT_EQ(m_pCombo->Item(7)->strPath, (home / "projects").string());
}

// Without a readable mounts table the list still holds root and home, and nothing else.
TEST_F(DriveComboTest, UnreadableMountsGiveRootAndHome)
{
    m_pCombo->FillDrives((m_root / "missing").string(), (m_root / "sys").string(),
                         (m_root / "home" / "u").string(), (m_root / "config").string());
    ASSERT_EQ(m_pCombo->GetCount(), 2u);
    EXPECT_EQ(m_pCombo->GetString(0), "/");
    EXPECT_EQ(m_pCombo->GetString(1), "~");
}

// The selected text colour is the inverse of the window text colour, so black window text (0,0,0)
// gives (255,255,255). Disabled items take the inactive caption text colour, and a disabled
// selected item keeps the highlight background.
TEST_F(DriveComboTest, ItemColoursComeFromTheSystemColours)
{
    const wxColour windowText = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const CDriveCombo::ItemColours selected = CDriveCombo::ColoursFor(true, false);
    EXPECT_EQ(selected.back, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_EQ(selected.text, wxColour(255 - windowText.Red(), 255 - windowText.Green(),
                                      255 - windowText.Blue()));
    const CDriveCombo::ItemColours normal = CDriveCombo::ColoursFor(false, false);
    EXPECT_EQ(normal.back, wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    EXPECT_EQ(normal.text, windowText);
    EXPECT_EQ(CDriveCombo::ColoursFor(false, true).text,
              wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVECAPTIONTEXT));
    EXPECT_EQ(CDriveCombo::ColoursFor(true, true).back,
              wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
}

TEST_F(DriveComboTest, ItemsAreDrawnWithPictureIndentAndSelectionColours)
{
    Fill();
    const wxImage selected = DrawItem(0, wxODCB_PAINTING_SELECTED);
    const wxImage plain = DrawItem(0, 0);
    // Far right: only the background.
    EXPECT_EQ(Pixel(selected, 98, 2), wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    EXPECT_EQ(Pixel(plain, 98, 2), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));

    // Level 1: the picture starts at the left edge.
    auto pictureArea = [&](const wxImage& img, int x0) {
        int nDiffering = 0;
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = x0; x < x0 + DRIVE_PICTURE_SIZE; ++x)
                nDiffering += Pixel(img, x, y) != Pixel(img, 98, 2);
        return nDiffering;
    };
    EXPECT_GT(pictureArea(plain, 0), 20);

    // Level 2 moves the picture one step right.
    DriveItem deeper;
    deeper.nLevel = 2;
    deeper.nImage = DRIVE_PICTURE_FOLDER_OPEN;
    deeper.strText = "x";
    deeper.strPath = "/x";
    // AddDrive returns the new item's index, which DrawItem then takes as n.
    const int n = m_pCombo->AddDrive(deeper);
    const wxImage indented = DrawItem(n, 0);
    // At level 2 the column at x=0 is all background and the picture starts DRIVE_LEVEL_INDENT
    // pixels to the right.
    EXPECT_EQ(pictureArea(indented, 0), 0);
    EXPECT_GT(pictureArea(indented, DRIVE_LEVEL_INDENT), 20);

    // Disabled: the grey picture.
    m_pCombo->Disable();
    // Item 0 is drawn while the combo is disabled and compared with its enabled drawing over the
    // picture square, so more than 20 changed pixels shows the grey strip was used.
    const wxImage grey = DrawItem(0, 0);
    m_pCombo->Enable();
    int nChanged = 0;
    for (int y = 0; y < DRIVE_PICTURE_SIZE; ++y)
        for (int x = 0; x < DRIVE_PICTURE_SIZE; ++x)
            nChanged += Pixel(grey, x, y) != Pixel(plain, x, y);
    EXPECT_GT(nChanged, 20);
}

// For each index below DRIVE_PICTURE_COUNT, both strips must hold a DRIVE_PICTURE_SIZE square
// bitmap. The normal picture must have more than 30 opaque pixels but not every pixel opaque, and
// in the grey picture red, green and blue must stay within 8 of each other.
TEST_F(DriveComboTest, EveryPictureInBothStripsAndNoTwoAlike)
{
    const CDrivePictures& pictures = m_pCombo->Pictures();
    ASSERT_TRUE(pictures.IsCreated());
    for (int i = 0; i < DRIVE_PICTURE_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        const wxBitmap& normal = pictures.Normal(i);
        const wxBitmap& grey = pictures.Grey(i);
        ASSERT_TRUE(normal.IsOk());
        ASSERT_TRUE(grey.IsOk());
        EXPECT_EQ(normal.GetSize(), wxSize(DRIVE_PICTURE_SIZE, DRIVE_PICTURE_SIZE));
        EXPECT_EQ(grey.GetSize(), wxSize(DRIVE_PICTURE_SIZE, DRIVE_PICTURE_SIZE));
        // Something is drawn, and the grey one has no colour.
        const wxImage img = normal.ConvertToImage();
        const wxImage imgGrey = grey.ConvertToImage();
        int nOpaque = 0;
        int nColoured = 0;
        for (int y = 0; y < DRIVE_PICTURE_SIZE; ++y)
            for (int x = 0; x < DRIVE_PICTURE_SIZE; ++x)
            {
                // An image without alpha counts every pixel as opaque, so it reaches the full
                // count and fails the upper bound.
                nOpaque += !img.HasAlpha() || img.GetAlpha(x, y) > 128;
                nColoured += std::abs(imgGrey.GetRed(x, y) - imgGrey.GetGreen(x, y)) > 8 ||
                             std::abs(imgGrey.GetGreen(x, y) - imgGrey.GetBlue(x, y)) > 8;
            }
        EXPECT_GT(nOpaque, 30);
        EXPECT_LT(nOpaque, DRIVE_PICTURE_SIZE * DRIVE_PICTURE_SIZE);
        EXPECT_EQ(nColoured, 0);
    }
    // Each kind of place can be told from the others.
    for (int i = 0; i < DRIVE_PICTURE_COUNT; ++i)
        for (int j = i + 1; j < DRIVE_PICTURE_COUNT; ++j)
        {
            // Every pair i<j is compared, so every picture must differ from every other one in
            // more than 20 pixels.
            const wxImage a = pictures.Normal(i).ConvertToImage();
            const wxImage b = pictures.Normal(j).ConvertToImage();
            int nDiffering = 0;
            for (int y = 0; y < DRIVE_PICTURE_SIZE; ++y)
                for (int x = 0; x < DRIVE_PICTURE_SIZE; ++x)
                    nDiffering += Pixel(a, x, y) != Pixel(b, x, y);
            EXPECT_GT(nDiffering, 20) << i << " and " << j;
        }
    // Indices just outside the range on either side give an invalid bitmap.
    EXPECT_FALSE(pictures.Normal(DRIVE_PICTURE_COUNT).IsOk());
    EXPECT_FALSE(pictures.Grey(-1).IsOk());
}

// The combo must sit where ComputeMainLayout puts it for the panel's client size. It must select
// the place FindHomePlace finds, or nothing if that returns a negative index.
TEST_F(DriveComboTest, MainWindowPlacesTheComboAndSelectsHome)
{
    m_pDlg = new CStbDlg();
    m_pDlg->Show();
    ServeEvents();
    ASSERT_NE(m_pDlg->m_comboDrive, nullptr);
    const wxSize client = m_pDlg->m_panel->GetClientSize();
    const MainLayout layout = ComputeMainLayout(client.x, client.y, true);
    EXPECT_EQ(m_pDlg->m_comboDrive->GetPosition(), layout.rcDriveCombo.GetPosition());
    EXPECT_EQ(m_pDlg->m_comboDrive->GetId(), IDC_DRIVE_COMBO);
    ASSERT_GT(m_pDlg->m_comboDrive->GetCount(), 0u);
    EXPECT_EQ(m_pDlg->m_comboDrive->GetString(0), "/");
    const int nHome = FindHomePlace(m_pDlg->m_comboDrive->Items());
    EXPECT_EQ(m_pDlg->m_comboDrive->GetSelection(), nHome >= 0 ? nHome : wxNOT_FOUND);
}

// A place pointing at a test folder with a subfolder and a file is added to the main window's
// combo.
TEST_F(DriveComboTest, DriveChangeListsThePlaceOrReportsInvalidDrive)
{
    m_pDlg = new CStbDlg();
    m_pDlg->Show();
    ServeEvents();
    fs::create_directories(m_root / "place" / "sub");
    std::ofstream(m_root / "place" / "a.txt") << "x";
    DriveItem item;
    item.strText = "place";
    item.strPath = (m_root / "place").string();
    const int n = m_pDlg->m_comboDrive->AddDrive(item);

    // The selection change as the control sends it.
    auto change = [&](int nSel) {
        m_pDlg->m_comboDrive->SetSelection(nSel);
        wxCommandEvent event(wxEVT_COMBOBOX, IDC_DRIVE_COMBO);
        event.SetEventObject(m_pDlg->m_comboDrive);
        event.SetInt(nSel);
        m_pDlg->m_comboDrive->GetEventHandler()->ProcessEvent(event);
    };
    change(n);
    // Choosing the place puts its path in the host path field and lists both the subfolder and the
    // file.
    EXPECT_EQ(m_pDlg->m_editHostPath->GetValue().utf8_string(), item.strPath);
    std::vector<std::string> vecNames;
    for (const PaneRow& row : m_pDlg->m_listHost->Rows())
        vecNames.push_back(row.strName);
    EXPECT_NE(std::find(vecNames.begin(), vecNames.end(), "sub"), vecNames.end());
    EXPECT_NE(std::find(vecNames.begin(), vecNames.end(), "a.txt"), vecNames.end());

    auto pShown = std::make_shared<ShownMessageBox>();
    // Choosing wxNOT_FOUND shows exactly one "Invalid drive" box with the application title,
    // answered OK. The host list is emptied, while the path field keeps the last valid path.
    wxTEST_DIALOG(change(wxNOT_FOUND), CExpectMessageBox(wxID_OK, pShown));
    EXPECT_EQ(pShown->nCount, 1);
    EXPECT_EQ(pShown->message, "Invalid drive");
    EXPECT_EQ(pShown->caption.utf8_string(), MSG_APP_TITLE);
    EXPECT_TRUE(m_pDlg->m_listHost->Rows().empty());
    EXPECT_EQ(m_pDlg->m_editHostPath->GetValue().utf8_string(), item.strPath);
}

}  // namespace
