/*
 * Builds the program's button, pane and icon pictures as SVG text and turns them into wx bitmaps.
 * Each EPicture has a recipe in kRecipes, which is looked up by its enum value. ComposeSvg fetches
 * the named glyph source, and an optional overlay, from g_aPictureSources through PictureSourceSvg
 * and cuts each down to its <svg> body. It greys the body if the recipe asks for it, then wraps it
 * in a new <svg> of the recipe's size with a button face behind it. PictureSize, PictureSvg and
 * GetPicture all go through FindRecipe, so an unknown picture yields a zero size, an empty string
 * or an empty bundle.
 */
#include "Pictures.h"

#include <wx/imaglist.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "AsciiText.h"
#include "PictureData.h"

namespace
{

// How a picture is made from its drawings.
enum class EFace {
    None,     // the drawings alone, on a transparent background
    Up,       // a raised button face
    Pressed,  // a sunken button face, drawings shifted by one pixel
    Grey,     // a raised face, drawings washed out to grey
};

// One row of kRecipes gives the pixel size of the finished picture, its face and the source names
// of its drawings. The overlay's body is appended after the glyph's, so it is painted on top.
struct PictureRecipe {
    EPicture ePicture;
    int nWidth;
    int nHeight;
    EFace eFace;
    const char* pGlyph;    // res/<name>.svg
    const char* pOverlay;  // drawn over the glyph, or null
};

// Rows must stay in EPicture order, because FindRecipe indexes this table by the enum value. A new
// picture needs its row at the position of its enum value.
constexpr PictureRecipe kRecipes[] = {
    {EPicture::ConnectUp, 30, 30, EFace::Up, "connect", nullptr},
    {EPicture::ConnectPressed, 30, 30, EFace::Pressed, "connect", nullptr},
    {EPicture::DisconnectUp, 30, 30, EFace::Up, "connect", "crossout"},
    {EPicture::DisconnectPressed, 30, 30, EFace::Pressed, "connect", "crossout"},
    {EPicture::PreferenceUp, 30, 30, EFace::Up, "preference", nullptr},
    {EPicture::PreferencePressed, 30, 30, EFace::Pressed, "preference", nullptr},
    {EPicture::AboutUp, 30, 30, EFace::Up, "about", nullptr},
    {EPicture::AboutPressed, 30, 30, EFace::Pressed, "about", nullptr},
    {EPicture::ExitUp, 30, 30, EFace::Up, "exit", nullptr},
    {EPicture::ExitPressed, 30, 30, EFace::Pressed, "exit", nullptr},
    {EPicture::NewFolderUp, 40, 30, EFace::Up, "newfolder", nullptr},
    {EPicture::NewFolderPressed, 40, 30, EFace::Pressed, "newfolder", nullptr},
    {EPicture::RenameUp, 40, 30, EFace::Up, "rename", nullptr},
    {EPicture::RenamePressed, 40, 30, EFace::Pressed, "rename", nullptr},
    {EPicture::RenameGrey, 40, 30, EFace::Grey, "rename", nullptr},
    {EPicture::DeleteUp, 40, 30, EFace::Up, "delete", nullptr},
    {EPicture::DeletePressed, 40, 30, EFace::Pressed, "delete", nullptr},
    {EPicture::DeleteGrey, 40, 30, EFace::Grey, "delete", nullptr},
    {EPicture::RefreshUp, 40, 30, EFace::Up, "refresh", nullptr},
    {EPicture::RefreshPressed, 40, 30, EFace::Pressed, "refresh", nullptr},
    {EPicture::UploadUp, 34, 34, EFace::Up, "upload", nullptr},
    {EPicture::UploadPressed, 34, 34, EFace::Pressed, "upload", nullptr},
    {EPicture::DownloadUp, 34, 34, EFace::Up, "download", nullptr},
    {EPicture::DownloadPressed, 34, 34, EFace::Pressed, "download", nullptr},
    {EPicture::PaneFolder, 13, 13, EFace::None, "panefolder", nullptr},
    {EPicture::PaneFile, 13, 13, EFace::None, "panefile", nullptr},
    {EPicture::AppIcon, 64, 64, EFace::None, "quorvane", nullptr},
};
// A missing or extra row stops the build here. A row in the wrong place passes this check and only
// makes FindRecipe return null at run time.
static_assert(std::size(kRecipes) == static_cast<size_t>(EPicture::Count));

const PictureRecipe* FindRecipe(EPicture ePicture)
{
    const auto n = static_cast<size_t>(ePicture);
    // Returns null for an out-of-range value and for a row whose ePicture does not match its
    // position, so a misordered table yields empty pictures rather than wrong ones.
    if (n >= std::size(kRecipes) || kRecipes[n].ePicture != ePicture)
        return nullptr;
    return &kRecipes[n];
}

// The content of an <svg> element: everything between its start tag and its
// end tag.
std::string SvgBody(const std::string& strSvg)
{
    // Uses the first "<svg" and the last "</svg>", so any nested svg element stays inside the
    // body. A source without either tag, or with the end tag before the start tag's '>', gives an
    // empty body. For example, "<svg a=\"1\"><path/></svg>" gives "<path/>".
    const size_t nStart = strSvg.find("<svg");
    if (nStart == std::string::npos)
        return {};
    const size_t nOpenEnd = strSvg.find('>', nStart);
    const size_t nClose = strSvg.rfind("</svg>");
    if (nOpenEnd == std::string::npos || nClose == std::string::npos || nClose <= nOpenEnd)
        return {};
    return strSvg.substr(nOpenEnd + 1, nClose - nOpenEnd - 1);
}

// Replaces every #rrggbb colour by a light grey of the same brightness order:
// the look of a command that cannot be used. White stays white.
std::string WashOutColours(std::string strSvg)
{
    for (size_t nPos = strSvg.find('#'); nPos != std::string::npos;
         nPos = strSvg.find('#', nPos + 1))
    {
        // A colour needs the '#' plus six more characters; a '#' closer than that to the end stops
        // the scan.
        if (nPos + 7 > strSvg.size())
            break;
        int aRgb[3];
        bool bHex = true;
        for (int i = 0; i < 3 && bHex; ++i)
        {
            const int nHigh = HexDigitValue(strSvg[nPos + 1 + 2 * i]);
            const int nLow = HexDigitValue(strSvg[nPos + 2 + 2 * i]);
            // A character for which HexDigitValue returns a negative value, as in a url(#name)
            // reference, leaves that '#' untouched.
            bHex = nHigh >= 0 && nLow >= 0;
            aRgb[i] = nHigh * 16 + nLow;
        }
        if (!bHex)
            continue;
        // Takes a weighted brightness from 0 to 255, then keeps 9/20 of its distance from white.
        // Black gives 255 - 255*9/20 = 255 - 114 = 141, so #000000 becomes #8d8d8d. White has a
        // brightness of 255, so it gives 255 and stays white.
        const int nLuma = (299 * aRgb[0] + 587 * aRgb[1] + 114 * aRgb[2]) / 1000;
        const int nGrey = 255 - (255 - nLuma) * 9 / 20;
        char aText[8];
        std::snprintf(aText, sizeof(aText), "#%02x%02x%02x", nGrey, nGrey, nGrey);
        // The replacement is seven characters like the text it replaces, so the next search from
        // nPos + 1 starts just after this colour's '#'.
        strSvg.replace(nPos, 7, aText);
    }
    return strSvg;
}

std::string Number(int n)
{
    return std::to_string(n);
}

// The button face behind a button picture of w x h pixels.
std::string FaceSvg(int w, int h, EFace eFace)
{
    const bool bPressed = eFace == EFace::Pressed;
    std::string str;
    // The rect's fill below refers to this gradient by its id. The pressed face is darker at the
    // top, and the raised face is lighter there.
    str += "<defs><linearGradient id=\"qface\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
    str += bPressed ? "<stop offset=\"0\" stop-color=\"#c6c6c6\"/><stop offset=\"1\" "
                      "stop-color=\"#e0e0e0\"/>"
                    : "<stop offset=\"0\" stop-color=\"#fdfdfd\"/><stop offset=\"1\" "
                      "stop-color=\"#e2e2e2\"/>";
    str += "</linearGradient></defs>";
    // The half-pixel origin and the size of w-1 by h-1 put the one-pixel stroke on whole pixels
    // inside the canvas. For w = 30 the outline runs from 0.5 to 29.5.
    str += "<rect x=\"0.5\" y=\"0.5\" width=\"" + Number(w - 1) + "\" height=\"" +
           Number(h - 1) + "\" rx=\"3\" fill=\"url(#qface)\" stroke=\"" +
           (bPressed ? "#606060" : "#929292") + "\"/>";
    if (bPressed)
    {
        // A shadow along the inside of the top edge: the face lies deeper.
        str += "<path d=\"M2 1.5 H" + Number(w - 2) + "\" stroke=\"#a8a8a8\"/>";
    }
    return str;
}

std::string ComposeSvg(const PictureRecipe& recipe)
{
    // Glyph and overlay bodies are joined before any other step, so greying covers both. The
    // result is empty only when neither source gives a body.
    std::string strBody = SvgBody(PictureSourceSvg(recipe.pGlyph));
    if (recipe.pOverlay != nullptr)
        strBody += SvgBody(PictureSourceSvg(recipe.pOverlay));
    if (strBody.empty())
        return {};
    if (recipe.eFace == EFace::Grey)
        strBody = WashOutColours(strBody);

    const std::string strW = Number(recipe.nWidth);
    const std::string strH = Number(recipe.nHeight);
    std::string strSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + strW +
                         "\" height=\"" + strH + "\" viewBox=\"0 0 " + strW + " " + strH + "\">";
    // The face goes first so that the drawings paint over it; EFace::None pictures keep a
    // transparent background.
    if (recipe.eFace != EFace::None)
        strSvg += FaceSvg(recipe.nWidth, recipe.nHeight, recipe.eFace);
    // Pressed drawings move one pixel right and down inside a group, while the face stays where it
    // is.
    if (recipe.eFace == EFace::Pressed)
        strSvg += "<g transform=\"translate(1,1)\">" + strBody + "</g>";
    else
        strSvg += strBody;
    strSvg += "</svg>";
    return strSvg;
}

}  // namespace

std::string PictureSourceSvg(const std::string& strName)
{
    // Searches g_aPictureSources in order for an exact name match. An unknown name gives an empty
    // string, which ComposeSvg treats as having no drawing.
    for (size_t i = 0; i < g_nPictureSources; ++i)
    {
        if (strName == g_aPictureSources[i].pName)
            return g_aPictureSources[i].pSvg;
    }
    return {};
}

wxSize PictureSize(EPicture ePicture)
{
    const PictureRecipe* pRecipe = FindRecipe(ePicture);
    if (pRecipe == nullptr)
        return wxSize(0, 0);
    return wxSize(pRecipe->nWidth, pRecipe->nHeight);
}

std::string PictureSvg(EPicture ePicture)
{
    const PictureRecipe* pRecipe = FindRecipe(ePicture);
    if (pRecipe == nullptr)
        return {};
    return ComposeSvg(*pRecipe);
}

wxBitmapBundle GetPicture(EPicture ePicture, wxSize size)
{
    const PictureRecipe* pRecipe = FindRecipe(ePicture);
    if (pRecipe == nullptr)
        return wxBitmapBundle();
    // wxDefaultSize asks for the recipe's own size. Any other size goes to the SVG renderer, which
    // scales the viewBox to fit it.
    if (size == wxDefaultSize)
        size = wxSize(pRecipe->nWidth, pRecipe->nHeight);
    return wxBitmapBundle::FromSVG(ComposeSvg(*pRecipe).c_str(), size);
}

wxImageList* CreatePaneImageList()
{
    const wxSize size = PictureSize(EPicture::PaneFolder);
    // The list is allocated with new and returned to the caller. Its image size comes from the
    // PaneFolder recipe, so PaneFile has to match that size. The order of the two Add calls gives
    // the folder index 0 and the file index 1.
    auto pImages = new wxImageList(size.x, size.y, false, 2);
    pImages->Add(GetPicture(EPicture::PaneFolder).GetBitmap(size));  // PANE_IMAGE_FOLDER
    pImages->Add(GetPicture(EPicture::PaneFile).GetBitmap(size));    // PANE_IMAGE_FILE
    return pImages;
}
