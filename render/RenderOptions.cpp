// Strict parsing of the renderer's command line: every value must be complete, finite and in
// range, so a typo never renders a different picture than the one asked for.
#include "render/RenderOptions.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

bool ParseInt(const std::string& text, int& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    const auto res = std::from_chars(first, last, value);
    return res.ec == std::errc() && res.ptr == last;
}

// As strtof reads it (decimal or hexadecimal, in the C locale), the whole text, finite.
bool ParseFloat(const std::string& text, float& value) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    value = strtof_l(text.c_str(), &end, c);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    return ParseInt(text.substr(0, x), w) && ParseInt(text.substr(x + 1), h) && w >= 1 && h >= 1;
}

bool ParseTriple(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = text.find(',', start);
        const bool last = i == 2;
        if (last != (comma == std::string::npos))
            return false;
        int v;
        if (!ParseInt(text.substr(start, last ? std::string::npos : comma - start), v))
            return false;
        out.push_back(v);
        start = comma + 1;
    }
    return true;
}

} // namespace

const char* RenderUsage() {
    return "Použitie: vidorama-render SCÉNA -o VÝSTUP [voľby]\n"
           "\n"
           "       vidorama-render --info SCÉNA [--up x|y|z]\n"
           "\n"
           "Vykreslí jeden obraz scény do súboru PNG alebo SVG. Čítačka sa vyberá podľa textu\n"
           "„.asc“ (prednostne) alebo „.dat“ kdekoľvek v ceste; iné súbory (OBJ, STL, PLY, glTF,\n"
           "GLB, 3DS, OFF, Collada, FBX a ďalšie) sa čítajú podľa prípony knižnicou Open Asset\n"
           "Import Library. Importované modely sú zrkadlené v osi x, aby ich obraz zodpovedal\n"
           "pravotočivej kamere, vycentrované a otočené tak, aby ich os hore bola +z.\n"
           "\n"
           "  -o VÝSTUP            výstupný súbor, končí na .png alebo .svg\n"
           "  --size ŠxV           použiteľná veľkosť obrazu v pixeloch (predvolené 801x601)\n"
           "  --yaw F              azimut kamery v radiánoch (predvolené 0)\n"
           "  --pitch F            zenitový uhol kamery v radiánoch (predvolené 1.570796)\n"
           "  --roll F             natočenie kamery v radiánoch (predvolené 0)\n"
           "  --distance N         vzdialenosť kamery od bodu namierenia (predvolené 1000)\n"
           "  --projection K       0 lineárna, 1 cylindrická horizontálna, 2 cylindrická\n"
           "                       vertikálna, 3 ekvidištantná, 4 ekvivalentná, 5 ortografická\n"
           "  --zoom N             zväčšenie (predvolené 200)\n"
           "  --model N            1 drôtový model, 2 plochy (predvolené 2)\n"
           "  --light N            osvetlenie 0 až 6 (predvolené 0, od kamery)\n"
           "  --colour N           farba 0 šedá, 1 zelená, 2 červená, 3 modrá (predvolené 1)\n"
           "  --background N       pozadie 0 tmavé, 1 svetlé (predvolené 0)\n"
           "  --aim X,Y,Z          bod namierenia (predvolený je stred scény)\n"
           "  --overlay aim|readout|lens\n"
           "                       zapne osi a bod namierenia, údaje kamery alebo obrys\n"
           "                       objektívu; možno opakovať\n"
           "  --up x|y|z           os importovaného modelu, ktorá smeruje hore (inak podľa\n"
           "                       súboru: glTF y, Collada a FBX podľa údaja v súbore, inak z)\n"
           "  --info               nevykreslí nič, len vypíše, čo sa zo súboru prečítalo:\n"
           "                       formát, objekty, vrcholy, steny, čiary, rozmery, os hore\n"
           "  --help               vypíše tento text\n"
           "  --version            vypíše verziu\n"
           "\n"
           "Uhly sa čítajú v jednoduchej presnosti, celé čísla v rozsahu 32 bitov.\n";
}

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& o,
                        std::string& error) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasInlineValue = true;
            }
        }
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--version") {
            o.version = true;
            continue;
        }
        if (arg == "--info") {
            o.info = true;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        static const char* const kWithValue[] = {
            "-o",         "--size",       "--yaw",  "--pitch",   "--roll",
            "--distance", "--projection", "--zoom", "--model",   "--light",
            "--colour",   "--background", "--aim",  "--overlay", "--up"};
        bool known = false;
        for (const char* name : kWithValue)
            known = known || arg == name;
        if (!known) {
            error = "neznáma voľba " + arg + " (pozri --help)";
            return false;
        }
        if (!hasInlineValue) {
            if (i + 1 >= args.size()) {
                error = "voľbe " + arg + " chýba hodnota";
                return false;
            }
            value = args[++i];
        }
        bool ok = true;
        const char* expected = "celé číslo";
        if (arg == "-o") {
            o.outPath = value;
            ok = !value.empty();
            expected = "názov výstupného súboru";
        } else if (arg == "--size") {
            ok = ParseSize(value, o.width, o.height);
            expected = "veľkosť v tvare ŠxV, napr. 801x601";
        } else if (arg == "--yaw" || arg == "--pitch" || arg == "--roll") {
            float* target = arg == "--yaw"     ? &o.camera.m_fYaw
                            : arg == "--pitch" ? &o.camera.m_fPitch
                                               : &o.camera.m_fRoll;
            ok = ParseFloat(value, *target);
            expected = "konečné reálne číslo";
        } else if (arg == "--distance") {
            ok = ParseInt(value, o.camera.m_nDistance);
        } else if (arg == "--projection") {
            ok = ParseInt(value, o.camera.m_nProjection);
        } else if (arg == "--zoom") {
            ok = ParseInt(value, o.camera.m_nZoom);
        } else if (arg == "--model") {
            ok = ParseInt(value, o.camera.m_nModel);
        } else if (arg == "--light") {
            ok = ParseInt(value, o.light);
        } else if (arg == "--colour") {
            ok = ParseInt(value, o.colour);
        } else if (arg == "--background") {
            ok = ParseInt(value, o.background);
        } else if (arg == "--aim") {
            std::vector<int> aim;
            ok = ParseTriple(value, aim);
            if (ok)
                o.aim = aim;
            expected = "tri celé čísla X,Y,Z";
        } else if (arg == "--up") {
            ok = value.size() == 1 && (value == "x" || value == "y" || value == "z");
            if (ok)
                o.up = value[0];
            expected = "x, y alebo z";
        } else if (arg == "--overlay") {
            if (value == "aim")
                o.aimOverlay = true;
            else if (value == "readout")
                o.readout = true;
            else if (value == "lens")
                o.lensOutline = true;
            else
                ok = false;
            expected = "aim, readout alebo lens";
        }
        if (!ok) {
            error = "nesprávna hodnota „" + value + "“ voľby " + arg + ", očakáva sa " + expected;
            return false;
        }
    }
    if (o.help || o.version)
        return true;
    if (positional.size() != 1) {
        error = positional.empty() ? "chýba súbor scény (pozri --help)"
                                   : "zadajte práve jeden súbor scény";
        return false;
    }
    o.scenePath = positional[0];
    if (o.outPath.empty() && !o.info) {
        error = "chýba výstupný súbor -o VÝSTUP.png alebo VÝSTUP.svg";
        return false;
    }
    return true;
}
