// Entry point of the quorvane program.
#include "StbApp.h"

wxIMPLEMENT_APP_NO_MAIN(CStbApp);

int main(int argc, char** argv)
{
    // --help and --version are answered before GTK starts, which needs a display.
    const int nAnswered = CStbApp::AnswerWithoutDisplay(argc, argv);
    if (nAnswered >= 0)
        return nAnswered;
    return wxEntry(argc, argv);
}
