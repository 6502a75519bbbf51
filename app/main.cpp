// The program starts here; everything it does lives in the libraries.
#include "app/CInstallApp.h"

// The one application object, made before anything else runs.
CInstallApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
