// VIDORAMA, the window program.
#include "app/VIDORAMA.h"
#include "frame/Version.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(kVersionText, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::puts(
                "Použitie: vidorama [SCÉNA]\n\n"
                "Zobrazí scénu (.dat alebo .asc) v okne; bez argumentu predvolenú scénu dom.dat.\n"
                "  --version   vypíše verziu\n"
                "  --help      vypíše tento text");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VIDORAMA"));
    InstallWindowMessageBox();
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 1;
    }
    const int status = QApplication::exec();
    theApp.ExitInstance();
    return status;
}
