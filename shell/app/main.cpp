// VIDORAMA, the window program.
#include "Version.h"
#include "app/VIDORAMA.h"
#include "app/VIDORDoc.h"
#include "scene/LoadLimits.h"
#include "view/VIDORView.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Written by hand, so it has to follow the checks in main: projection 8 is left out here because
// main refuses it.
const char* const kHelp =
    "Použitie: vidorama [--up x|y|z] [--projection K] [--memory-limit MiB]\n"
    "                   [--import-time-limit S] [SCÉNA]\n\n"
    "Zobrazí scénu (.dat, .asc alebo model vo formáte OBJ, STL, PLY, glTF, 3DS, OFF,\n"
    "Collada, FBX a ďalších) v okne; bez argumentu predvolenú scénu dom.dat.\n"
    "  --up X      os modelu, ktorá smeruje hore (inak podľa súboru; z, ak ju neurčuje)\n"
    "  --projection K\n"
    "              projekcia na začiatku: 0 lineárna, 1 a 2 cylindrické, 3 až 5 rybie oko,\n"
    "              6 panoráma 360° (ekvirektangulárna), 7 stereografická, 9 rybie oko\n"
    "              cez celú sféru (360°)\n"
    "  --memory-limit MiB\n"
    "              najviac pamäte pre model (predvolené 1536 MiB) a pre čítačku modelov\n"
    "              (predvolené 24-násobok veľkosti súboru, aspoň 1 GiB, najviac štvrtina\n"
    "              pamäte počítača)\n"
    "  --import-time-limit S\n"
    "              najdlhšie čítanie čítačkou modelov v sekundách (predvolené 60 a sekunda\n"
    "              za každý MiB súboru)\n"
    "  --version   vypíše verziu\n"
    "  --help      vypíše tento text";

} // namespace

int main(int argc, char** argv) {
    // Help and version need no display, so they are answered before the toolkit starts.
    for (int i = 1; i < argc; ++i) {
        // The first match wins, ahead of any check of the other arguments: "--up q --help" prints
        // the help and returns 0.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(kVersionText, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::puts(kHelp);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VIDORAMA"));
    InstallSlovakToolkitTexts();
    InstallWindowMessageBox();

    // The toolkit has taken its own options out; what is left is ours.
    QCommandLineParser parser;
    // The value name is what makes the parser demand a value. The description stays empty because
    // kHelp is printed instead of the parser's own help.
    const QCommandLineOption up(QStringLiteral("up"), QString(), QStringLiteral("x|y|z"));
    parser.addOption(up);
    const QCommandLineOption projection(QStringLiteral("projection"), QString(),
                                        QStringLiteral("K"));
    parser.addOption(projection);
    const QCommandLineOption memory(QStringLiteral("memory-limit"), QString(),
                                    QStringLiteral("MiB"));
    parser.addOption(memory);
    const QCommandLineOption importTime(QStringLiteral("import-time-limit"), QString(),
                                        QStringLiteral("S"));
    parser.addOption(importTime);
    parser.addPositionalArgument(QStringLiteral("scene"), QString());
    if (!parser.parse(QApplication::arguments())) {
        // Parsing fails in two ways. With no unknown name, an option lacks its value, which
        // happens only when nothing follows it, so the last argument is the one to name. An
        // unknown name comes without its dashes: one letter gets "-" back, a longer name "--".
        std::fprintf(stderr, "vidorama: %s (pozri --help)\n",
                     parser.unknownOptionNames().isEmpty()
                         ? ("voľbe " + QApplication::arguments().last() + " chýba hodnota")
                               .toLocal8Bit()
                               .constData()
                         : ("neznáma voľba " +
                            QString(parser.unknownOptionNames().first().size() > 1 ? "--" : "-") +
                            parser.unknownOptionNames().first())
                               .toLocal8Bit()
                               .constData());
        return 2;
    }
    if (parser.isSet(up)) {
        const QString axis = parser.value(up);
        if (axis != QLatin1String("x") && axis != QLatin1String("y") &&
            axis != QLatin1String("z")) {
            std::fprintf(stderr, "vidorama: voľba --up očakáva x, y alebo z\n");
            return 2;
        }
        // The check above leaves exactly one character, so index 0 exists. Capital letters were
        // refused there.
        CVIDORDoc::s_loadOptions.up = axis.toLatin1()[0];
    }
    if (parser.isSet(projection)) {
        bool ok = false;
        // toInt returns 0 for text that is no number, and 0 is a valid projection, so "abc" is
        // told from "0" only by ok.
        const int kind = parser.value(projection).toInt(&ok);
        // Kind 8 needs a calibrated lens, which only vidorama-render reads.
        if (!ok || kind < PK_LINEAR || kind > PK_FISHEYE_FULL || kind == PK_FISHEYE_LENS) {
            std::fprintf(stderr,
                         "vidorama: voľba --projection očakáva celé číslo 0 až 7 alebo 9\n");
            return 2;
        }
        // Set before InitInstance, which registers the factory that creates the view.
        CVIDORView::s_startProjection = kind;
    }
    // Both limits share one check; the option's address tells which upper bound and which
    // destination apply.
    for (const auto& [option, name] :
         {std::pair{&memory, "--memory-limit"}, std::pair{&importTime, "--import-time-limit"}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        const long long value = parser.value(*option).toLongLong(&ok);
        // The memory bound of 2^30 MiB becomes 2^50 bytes after the shift below, which fits a
        // 64-bit size_t. The time bound is one day in seconds and fits an int.
        if (!ok || value < 1 || value > (option == &memory ? (1LL << 30) : 86400)) {
            std::fprintf(stderr, "vidorama: voľba %s očakáva kladné celé číslo\n", name);
            return 2;
        }
        // MiB to bytes: 1536 is stored as 1610612736.
        if (option == &memory)
            CurrentLoadLimits().memory = static_cast<std::size_t>(value) << 20;
        else
            CurrentLoadLimits().importSeconds = static_cast<int>(value);
    }
    // The application object gets the program name and at most one scene, without the options
    // handled above: "vidorama --up z a.dat b.dat" leaves "vidorama" and "a.dat". With no scene
    // the list holds the name alone.
    theApp.m_commandLine =
        QStringList{QApplication::arguments().value(0)} + parser.positionalArguments().mid(0, 1);
    // A failed start needs the same release as a normal end: theApp is global and outlives the
    // local QApplication, so windows it still held would be destroyed after the toolkit. Status 1
    // means the start failed, 2 a bad argument.
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 1;
    }
    const int status = QApplication::exec();
    theApp.ExitInstance();
    return status;
}
