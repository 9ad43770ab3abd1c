// VIDORAMA, the window program.
#include "app/VIDORAMA.h"
#include "app/VIDORDoc.h"
#include "frame/Version.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <vector>

// Works in two passes over the arguments, and both finish before the application object exists, so
// a bad --up, --version and --help end the program without any window system. Returns 2 for a bad
// --up, 1 when start-up fails, and otherwise the status of the event loop.
int main(int argc, char** argv) {
    // --up X is ours; everything else goes on to the framework's command line.
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        if (std::strcmp(argv[i], "--up") == 0 && i + 1 < argc)
            value = argv[++i];
        else if (std::strncmp(argv[i], "--up=", 5) == 0)
            value = argv[i] + 5;
        else if (std::strcmp(argv[i], "--up") == 0)
            value = "";
        else {
            rest.push_back(argv[i]);
            continue;
        }
        // The length test must come first: std::strchr also finds the terminating null, so an
        // empty value, as from a trailing "--up", would otherwise pass.
        if (std::strlen(value) != 1 || !std::strchr("xyz", value[0])) {
            std::fprintf(stderr, "vidorama: voľba --up očakáva x, y alebo z\n");
            return 2;
        }
        CVIDORDoc::s_loadOptions.up = value[0];
    }
    argc = static_cast<int>(rest.size());
    // The null goes in after the count is taken, so argv[argc] is null as usual. QApplication
    // keeps referring to argc and argv, so rest must stay alive and unresized until main returns.
    rest.push_back(nullptr);
    argv = rest.data();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(kVersionText, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::puts(
                "Použitie: vidorama [--up x|y|z] [SCÉNA]\n\n"
                "Zobrazí scénu (.dat, .asc alebo model vo formáte OBJ, STL, PLY, glTF, 3DS, OFF,\n"
                "Collada, FBX a ďalších) v okne; bez argumentu predvolenú scénu dom.dat.\n"
                "  --up X      os modelu, ktorá smeruje hore (inak podľa súboru; z, ak ju "
                "neurčuje)\n"
                "  --version   vypíše verziu\n"
                "  --help      vypíše tento text");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VIDORAMA"));
    InstallSlovakToolkitTexts();
    InstallWindowMessageBox();
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 1;
    }
    const int status = QApplication::exec();
    theApp.ExitInstance();
    return status;
}
