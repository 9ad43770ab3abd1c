// Strict parsing of the renderer's command line: every value must be complete, finite and in
// range, so a typo never renders a different picture than the one asked for.
#include "render/RenderOptions.h"

#include "render/LensFile.h"
#include "render/TextValues.h"
#include "scene/LoadLimits.h"
#include "transform/ReferenceFrames.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// std::from_chars takes no leading plus, so one is skipped by hand, and a lone "+" is refused. A
// number beyond int is reported as an error. The end check refuses leftovers: "12x" stops at the x
// and fails, although `value` already holds 12, so callers must not use it after false.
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
    // Created once and kept for the life of the process. With the explicit locale, a decimal comma
    // in the user's own locale cannot change how "1.5" is read.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strtof_l would skip leading blanks and so accept " 5"; refusing them here keeps the rule
    // that the whole text is the number.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    value = strtof_l(text.c_str(), &end, c);
    // Leftover text leaves `end` short of the end. The finite test refuses "inf" and "nan" and
    // also numbers too large for a float, such as 1e50, which strtof_l returns as infinity.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// A picture file's name: more than its ending, which ends in `suffix` in any case.
bool NamesA(const std::string& s, const char* suffix) {
    return s.size() > std::strlen(suffix) && EndsWithNoCase(s, suffix);
}

// Splits at the first x of either case, so "801x601" gives 801 and 601. A second x, as in
// "800x600x2", stays in the height part and fails ParseInt. `w` and `h` may already be changed
// when it returns false.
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
        // The first two numbers need a comma after them and the third must have none, so both
        // "1,2" and "1,2,3,4" are refused here. An empty number, as in "1,,3", passes this test
        // and fails in ParseInt.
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

// Every option once: its name, the value it takes, its help, and what it does with the value.
// The parser and --help follow this table (the README lists the same options).
struct OptionRow {
    const char* name;
    const char* value; // as --help shows it; null for an option without a value
    const char* help;  // lines after the first are indented under it
    // Completes the message about a refused value. Null where `value` is null, since the parser
    // then ignores what `apply` returns.
    const char* expected;
    // A plain function pointer, so a row's lambda can capture nothing and works through `o` or
    // through process-wide settings. It may have written to `o` before returning false, so options
    // from a failed parse are not to be used.
    bool (*apply)(RenderOptions& o, const std::string& value);
};

// Names are matched exactly, so the order matters only for --help. A row with a value text needs
// an `expected` text too, because the parser adds it to the error message without a null test.
const OptionRow kOptions[] = {
    {"-o", "VÝSTUP", "výstupný súbor, končí na .png, .jpg alebo .svg", "názov výstupného súboru",
     [](RenderOptions& o, const std::string& v) {
         o.outPath = v;
         return !v.empty();
     }},
    {"--size", "ŠxV", "použiteľná veľkosť obrazu v pixeloch (predvolené 801x601)",
     "veľkosť v tvare ŠxV, napr. 801x601",
     [](RenderOptions& o, const std::string& v) {
         // Lets SetUpDome and SetUpCubemap tell an asked-for size from the default 801x601, which
         // they replace with a square of their own.
         o.sizeGiven = true;
         return ParseSize(v, o.width, o.height);
     }},
    {"--yaw", "F", "azimut kamery v radiánoch (predvolené 0)", "konečné reálne číslo",
     [](RenderOptions& o, const std::string& v) { return ParseFloat(v, o.camera.m_fYaw); }},
    {"--pitch", "F", "zenitový uhol kamery v radiánoch (predvolené 1.570796)",
     "konečné reálne číslo",
     [](RenderOptions& o, const std::string& v) {
         o.pitchGiven = true;
         return ParseFloat(v, o.camera.m_fPitch);
     }},
    {"--roll", "F", "natočenie kamery v radiánoch (predvolené 0)", "konečné reálne číslo",
     [](RenderOptions& o, const std::string& v) { return ParseFloat(v, o.camera.m_fRoll); }},
    {"--distance", "N",
     "vzdialenosť kamery od bodu namierenia (predvolené 1000;\n"
     "model iného programu celý v obraze)",
     "celé číslo",
     [](RenderOptions& o, const std::string& v) {
         // Keeps ApplyRenderOptions from framing an imported model, and lets the parser refuse
         // --distance together with --frame.
         o.distanceGiven = true;
         return ParseInt(v, o.camera.m_nDistance);
     }},
    {"--frame", nullptr,
     "zarámuje model: namieri na stred jeho kvádra a zvolí\n"
     "vzdialenosť, z ktorej je celý v obraze, zo zadaného smeru",
     nullptr, [](RenderOptions& o, const std::string&) { return o.frame = true; }},
    {"--projection", "K",
     "0 lineárna, 1 cylindrická horizontálna, 2 cylindrická\n"
     "vertikálna, 3 ekvidištantná, 4 ekvivalentná, 5 ortografická,\n"
     "6 panoráma 360° (ekvirektangulárna), 7 stereografická,\n"
     "8 kalibrovaný objektív rybie oko (--lens), 9 ekvidištantné\n"
     "rybie oko cez celú sféru (360°)",
     "celé číslo",
     [](RenderOptions& o, const std::string& v) { return ParseInt(v, o.camera.m_nProjection); }},
    {"--lens", "kb:FX,FY,CX,CY,K1,K2,K3,K4|SÚBOR",
     "kalibrovaný objektív rybie oko (model Kannalu a Brandta\n"
     "z cv::fisheye v OpenCV): ohniská a hlavný bod v pixeloch\n"
     "a štyri koeficienty, alebo súbor kalibrácie OpenCV (YAML,\n"
     "XML) či ROS camera_info (equidistant); zvolí projekciu 8;\n"
     "zorné pole po miesto, kde model prestane rásť (najviac\n"
     "180° od osi, za kamerou ako pri projekcii 9)",
     "kb: a osem konečných čísel, alebo názov súboru",
     [](RenderOptions& o, const std::string& v) {
         // rfind from position 0 can match only at the start, so this is a prefix test. Any other
         // text is kept as a file name and not opened here.
         if (v.rfind("kb:", 0) == 0) {
             if (!ParseLensText(v, o.camera.m_lens))
                 return false;
         } else {
             o.lensPath = v;
         }
         o.lensGiven = true;
         return !v.empty();
     }},
    {"--zoom", "N",
     "zväčšenie (predvolené 200; pri projekcii 6 celá sféra\n"
     "na šírku obrazu, pri projekcii 9 celá sféra v kruhu\n"
     "vpísanom do obrazu)",
     "celé číslo",
     [](RenderOptions& o, const std::string& v) {
         o.zoomGiven = true;
         return ParseInt(v, o.camera.m_nZoom);
     }},
    {"--model", "N",
     "1 drôtový model, 2 plochy, 3 farebný (farby a textúry\n"
     "modelu; predvolené pre importované modely do PNG a JPEG,\n"
     "inak 2)",
     "celé číslo",
     [](RenderOptions& o, const std::string& v) {
         o.modelGiven = true;
         return ParseInt(v, o.camera.m_nModel);
     }},
    {"--samples", "N", "vzorky na pixel pri --model 3, 1 až 64 (predvolené 4)",
     "celé číslo od 1 do 64",
     [](RenderOptions& o, const std::string& v) {
         return ParseInt(v, o.camera.m_nLookSamples) && o.camera.m_nLookSamples >= 1 &&
                o.camera.m_nLookSamples <= 64;
     }},
    {"--png-level", "N",
     "kompresia PNG 0 (bez kompresie, najrýchlejšie) až 9\n"
     "(najmenší súbor, najpomalšie; predvolené 3)",
     "celé číslo od 0 do 9",
     [](RenderOptions& o, const std::string& v) {
         return ParseInt(v, o.pngLevel) && o.pngLevel >= 0 && o.pngLevel <= 9;
     }},
    {"--light", "N", "osvetlenie 0 až 6 (predvolené 0, od kamery)", "celé číslo",
     [](RenderOptions& o, const std::string& v) { return ParseInt(v, o.light); }},
    {"--colour", "N", "farba 0 šedá, 1 zelená, 2 červená, 3 modrá (predvolené 1)", "celé číslo",
     [](RenderOptions& o, const std::string& v) { return ParseInt(v, o.colour); }},
    {"--background", "N", "pozadie 0 tmavé, 1 svetlé (predvolené 0)", "celé číslo",
     [](RenderOptions& o, const std::string& v) { return ParseInt(v, o.background); }},
    {"--aim", "X,Y,Z", "bod namierenia (predvolený je stred scény)", "tri celé čísla X,Y,Z",
     [](RenderOptions& o, const std::string& v) {
         std::vector<int> aim;
         if (!ParseTriple(v, aim))
             return false;
         o.aim = aim;
         return true;
     }},
    {"--overlay", "aim|readout|lens",
     "zapne osi a bod namierenia, údaje kamery alebo obrys\nobjektívu; možno opakovať",
     "aim, readout alebo lens",
     [](RenderOptions& o, const std::string& v) {
         // Null for an unknown word, which refuses the value. Flags are only switched on, so
         // --overlay aim --overlay lens shows both.
         bool* flag = v == "aim"       ? &o.aimOverlay
                      : v == "readout" ? &o.readout
                      : v == "lens"    ? &o.lensOutline
                                       : nullptr;
         if (flag)
             *flag = true;
         return flag != nullptr;
     }},
    {"--up", "x|y|z",
     "os importovaného modelu, ktorá smeruje hore (inak podľa\n"
     "súboru: glTF y, Collada a FBX podľa údaja v súbore, inak z)",
     "x, y alebo z",
     [](RenderOptions& o, const std::string& v) {
         if (v != "x" && v != "y" && v != "z")
             return false;
         o.up = v[0];
         return true;
     }},
    {"--memory-limit", "MiB",
     "najviac pamäte pre model (predvolené 1536 MiB) a pre\n"
     "čítačku modelov (predvolené 24-násobok veľkosti súboru,\n"
     "aspoň 1 GiB, najviac štvrtina pamäte počítača)",
     "kladné celé číslo",
     [](RenderOptions&, const std::string& v) {
         int mib;
         if (!ParseInt(v, mib) || mib < 1)
             return false;
         // MiB to bytes: 1536 becomes 1610612736. The cast comes before the shift because 2048 <<
         // 20 no longer fits a 32-bit int. The limit goes to the shared load limits and not to
         // `o`, so it is set even if a later argument is refused.
         CurrentLoadLimits().memory = static_cast<std::size_t>(mib) << 20;
         return true;
     }},
    {"--import-time-limit", "S",
     "najdlhšie čítanie čítačkou modelov v sekundách\n"
     "(predvolené 60 a sekunda za každý MiB súboru)",
     "kladné celé číslo",
     [](RenderOptions&, const std::string& v) {
         int seconds;
         if (!ParseInt(v, seconds) || seconds < 1 || seconds > 86400)
             return false;
         CurrentLoadLimits().importSeconds = seconds;
         return true;
     }},
    {"--reference", nullptr,
     "kreslí celý obraz priamočiaro, bez rýchlych ciest (na\n"
     "porovnanie; to isté ako VIDORAMA_REFERENCE=1)",
     nullptr,
     [](RenderOptions&, const std::string&) {
         SetReferenceFrames(true);
         return true;
     }},
    {"--frames", "N",
     "kreslí postupnosť N snímok; VÝSTUP obsahuje jedno %d\n"
     "(napr. snimka-%04d.png), ktoré nahradí číslo snímky od 0",
     "celé číslo od 1 do 1000000",
     [](RenderOptions& o, const std::string& v) {
         // The lower bound keeps 0 free: CheckSequence reads 0 frames as no sequence.
         return ParseInt(v, o.path.frames) && o.path.frames >= 1 && o.path.frames <= 1000000;
     }},
    {"--orbit", "Y0,Y1[,P[,D]]",
     "kamera obieha: azimut od Y0 po Y1 rovnomerne cez snímky\n"
     "(Y1 pripadá na snímku N, celá otáčka sa teda opakuje bez\n"
     "dvojitej snímky), voliteľne zenit P a vzdialenosť D",
     "Y0,Y1 alebo Y0,Y1,P alebo Y0,Y1,P,D (konečné čísla)",
     [](RenderOptions& o, const std::string& v) {
         Orbit orbit;
         if (!ParseOrbit(v, orbit))
             return false;
         o.path.orbit = orbit;
         return true;
     }},
    {"--keyframes", "SÚBOR",
     "kľúčové snímky v CSV alebo JSON (frame alebo time, yaw,\n"
     "pitch, roll, distance, aim_x, aim_y, aim_z, zoom,\n"
     "projection), medzi nimi lineárne, uhly kratšou cestou",
     "názov súboru",
     [](RenderOptions& o, const std::string& v) {
         o.keyframesPath = v;
         return !v.empty();
     }},
    {"--fps", "F", "snímok za sekundu pre stĺpec time (predvolené 30)", "kladné konečné číslo",
     [](RenderOptions& o, const std::string& v) {
         float fps;
         // ParseFloat has already refused nan and infinity, so only zero and negatives are left to
         // refuse. The value is read in single precision and then widened: 29.97 is kept as the
         // nearest float.
         if (!ParseFloat(v, fps) || !(fps > 0.0f))
             return false;
         o.fps = fps;
         return true;
     }},
    {"--frame-range", "A-B",
     "kreslí len snímky A až B postupnosti (od 0), s tými istými\n"
     "menami a obrazmi ako celá postupnosť",
     "A-B alebo A (celé čísla od 0, A najviac B)",
     [](RenderOptions& o, const std::string& v) {
         o.rangeGiven = true;
         // The range cannot be compared with the sequence's length yet, because --frames may come
         // later on the line; CheckSequence does that.
         return ParseFrameRange(v, o.firstFrame, o.lastFrame);
     }},
    {"--dome", "[DEG]",
     "kupolový obraz (dome master): štvorcový ekvidištantný\n"
     "objektív s DEG stupňami cez priemer kruhu (predvolené 180,\n"
     "najviac 360), kamera hľadí nahor, predok je dole; bez --size\n"
     "1024x1024; mimo kruhu pozadie",
     "stupne od 1 do 360",
     [](RenderOptions& o, const std::string& v) {
         float deg;
         if (!ParseFloat(v, deg) || !(deg >= 1.0f) || !(deg <= 360.0f))
             return false;
         o.dome = deg;
         return true;
     }},
    {"--dome-tilt", "DEG", "naklonenie kupoly k predku v stupňoch (predvolené 0)",
     "stupne od 0 do 90",
     [](RenderOptions& o, const std::string& v) {
         float deg;
         if (!ParseFloat(v, deg) || !(deg >= 0.0f) || !(deg <= 90.0f))
             return false;
         o.domeTilt = deg;
         // A separate flag, because 0 is a valid tilt and would otherwise look like the default.
         o.domeTiltGiven = true;
         return true;
     }},
    {"--depth", "SÚBOR",
     "zapíše aj hĺbku: vzdialenosť od oka po plochu pozdĺž lúča\n"
     "pixela v jednotkách súboru modelu; .exr (32-bitové čísla,\n"
     "bez plochy nekonečno) alebo .png (16 bitov, jednotka v texte\n"
     "depth-unit, bez plochy 0)",
     "názov súboru .exr alebo .png",
     [](RenderOptions& o, const std::string& v) {
         o.depthPath = v;
         return NamesA(v, ".exr") || NamesA(v, ".png");
     }},
    {"--normals", "SÚBOR",
     "zapíše aj normály plôch v súradniciach kamery (x vpravo,\n"
     "y hore, z od oka), obrátené k oku; .exr alebo .png",
     "názov súboru .exr alebo .png",
     [](RenderOptions& o, const std::string& v) {
         o.normalsPath = v;
         return NamesA(v, ".exr") || NamesA(v, ".png");
     }},
    {"--cubemap", "6x1|3x2",
     "kocková mapa: šesť stien po 90° veľkosti --size (štvorec,\n"
     "predvolené 512x512) v poradí +x (vpravo), -x, +y (hore), -y,\n"
     "+z (vpred), -z, v rade alebo v dvoch radoch po troch; len\n"
     "farebný model (--model 3), PNG alebo JPEG",
     "6x1 alebo 3x2",
     [](RenderOptions& o, const std::string& v) {
         o.cubemap = v;
         return v == "6x1" || v == "3x2";
     }},
    {"--progress", nullptr,
     "riadok o postupe na stderr aj vtedy, keď stderr nie je\n"
     "terminál",
     nullptr, [](RenderOptions& o, const std::string&) { return o.progress = true; }},
    {"--info", nullptr,
     "nevykreslí nič, len vypíše, čo sa zo súboru prečítalo:\n"
     "formát, objekty, vrcholy, steny, čiary, rozmery, os hore",
     nullptr, [](RenderOptions& o, const std::string&) { return o.info = true; }},
    {"--help", nullptr, "vypíše tento text", nullptr,
     [](RenderOptions& o, const std::string&) { return o.help = true; }},
    {"--version", nullptr, "vypíše verziu", nullptr,
     [](RenderOptions& o, const std::string&) { return o.version = true; }},
};

// Returns null for a name not in the table. The parser has already cut off "=value", so the match
// is exact and abbreviations do not work. -h is an alias kept here and has no row, so --help does
// not list it.
const OptionRow* FindOption(const std::string& name) {
    for (const OptionRow& option : kOptions)
        if (name == option.name || (name == "-h" && std::string(option.name) == "--help"))
            return &option;
    return nullptr;
}

// A dome master is square, looking up, its zoom putting DEG/2 from the zenith on the inscribed
// circle: a kind-3 frame up to 180 degrees, beyond that kind 9, which sees behind the eye.
bool SetUpDome(RenderOptions& o, std::string& error) {
    // An exact comparison is enough: 0 is the default and a parsed angle is at least 1.
    if (o.dome == 0.0) {
        if (o.domeTiltGiven) {
            error = "voľba --dome-tilt patrí ku kupole: zadajte aj --dome";
            return false;
        }
        return true;
    }
    const char* clash = o.zoomGiven ? "--zoom" : o.pitchGiven ? "--pitch" : nullptr;
    if (clash) {
        error = std::string("voľby --dome a ") + clash +
                " sa vylučujú: kupola určuje zväčšenie aj zenitový uhol sama";
        return false;
    }
    // Has to come before the square test, which the default 801x601 would fail.
    if (!o.sizeGiven)
        o.width = o.height = 1024;
    if (o.width != o.height) {
        error = "kupolový obraz je štvorcový: zadajte --size NxN, nie " + std::to_string(o.width) +
                "x" + std::to_string(o.height);
        return false;
    }
    const double halfAngle = o.dome / 2.0 * PANORAMA_PI / 180.0;
    if (o.dome > 180.0) {
        o.camera.m_nProjection = PK_FISHEYE_FULL;
        // Only the reach is stored; ParseRenderOptions later gets the zoom from
        // DefaultPanoramaZoom, which reads it. At 1024 pixels and 360 degrees that is 512 /
        // 3.1416, about 163 pixels per radian.
        o.camera.m_dFisheyeReach = halfAngle;
    } else {
        o.camera.m_nProjection = PK_SPH_EQUIDISTANT;
        // Half the width divided by the half angle, in whole pixels per radian: 1024 pixels and
        // 180 degrees give 512 / 1.5708 = 325.95, rounded to 326.
        o.camera.m_nZoom = static_cast<int>(std::lround(o.width / 2.0 / halfAngle));
    }
    // Pitch is the angle from the zenith, so no tilt gives 0, straight up, and a tilt of 90
    // degrees gives 1.5708, the pitch an ordinary frame has by default.
    o.camera.m_fPitch = static_cast<float>(o.domeTilt * PANORAMA_PI / 180.0);
    return true;
}

// A cube map's faces are square; they are drawn in the model's own look only, whose rays can
// start at the eye, so that the six faces share one centre of projection.
bool SetUpCubemap(RenderOptions& o, std::string& error) {
    if (o.cubemap.empty())
        return true;
    if (o.dome > 0.0) {
        error = "voľby --cubemap a --dome sa vylučujú";
        return false;
    }
    if (!o.sizeGiven)
        o.width = o.height = 512;
    // 801x801 is square but refused for its odd side; 512x512 passes.
    if (o.width != o.height || o.width % 2 != 0) {
        error = "steny kockovej mapy sú štvorcové s párnou stranou: zadajte --size NxN, nie " +
                std::to_string(o.width) + "x" + std::to_string(o.height);
        return false;
    }
    // Only a model asked for explicitly is refused; the default one is quietly replaced below.
    if (o.modelGiven && o.camera.m_nModel != 3) {
        error = "kocková mapa sa kreslí len farebným modelom (--model 3)";
        return false;
    }
    o.camera.m_nModel = 3;
    o.modelGiven = true;
    return true;
}

// A sequence needs a name pattern and frames to draw; the parts of one need a sequence.
bool CheckSequence(RenderOptions& o, std::string& error) {
    if (o.path.frames == 0) {
        // Finds the first part of a sequence given without --frames; with several, the message
        // names the orbit before the keyframes and those before the range.
        const char* without = o.path.orbit               ? "--orbit"
                              : !o.keyframesPath.empty() ? "--keyframes"
                              : o.rangeGiven             ? "--frame-range"
                                                         : nullptr;
        if (without) {
            error = std::string("voľba ") + without + " patrí k postupnosti: zadajte aj --frames N";
            return false;
        }
        return true;
    }
    std::string name;
    // Tries the name with frame 0 only to learn whether the pattern is accepted; the resulting
    // name is thrown away. Empty paths are skipped, since both pictures are optional.
    for (const std::string* extra : {&o.depthPath, &o.normalsPath})
        if (!extra->empty() && !FrameFileName(*extra, 0, name)) {
            error = "pri --frames musia aj názvy --depth a --normals obsahovať práve jedno %d, "
                    "nie „" +
                    *extra + "“";
            return false;
        }
    // --info draws nothing and may come without an output name, so the pattern is not required
    // then.
    if (!o.info && !FrameFileName(o.outPath, 0, name)) {
        error = "pri --frames musí názov výstupu obsahovať práve jedno %d (napr. "
                "snimka-%04d.png), nie „" +
                o.outPath + "“";
        return false;
    }
    if (o.path.orbit && !o.keyframesPath.empty()) {
        error = "voľby --orbit a --keyframes sa vylučujú";
        return false;
    }
    if (!o.rangeGiven) {
        o.firstFrame = 0;
        o.lastFrame = o.path.frames - 1;
    } else if (o.lastFrame >= o.path.frames) {
        // Frames count from 0, so with --frames 10 the range 5-10 ends one past the last frame and
        // is refused whole, not shortened.
        error = "snímky " + std::to_string(o.firstFrame) + " až " + std::to_string(o.lastFrame) +
                " nie sú v postupnosti " + std::to_string(o.path.frames) + " snímok (0 až " +
                std::to_string(o.path.frames - 1) + ")";
        return false;
    }
    return true;
}

} // namespace

// Gives pixels per radian from the final size and, for a wide dome, its reach, so it must be
// called after SetUpDome. For kind 6 a width of 801 gives 801 / 6.2832, about 127.5.
double DefaultPanoramaZoom(const RenderOptions& o, int kind) {
    if (kind == PK_EQUIRECTANGULAR)
        return o.width / (2.0 * PANORAMA_PI);
    if (kind != PK_FISHEYE_FULL)
        return 0.0;
    // The stored reach counts only for a dome beyond 180 degrees, the one case where SetUpDome
    // sets it. Otherwise the reach is pi, and 801x601 gives 601 / 2 / 3.1416, about 95.7.
    const double reach = o.dome > 180.0 ? o.camera.m_dFisheyeReach : PANORAMA_PI;
    return std::min(o.width, o.height) / 2.0 / reach;
}

const char* RenderUsage() {
    // Built on the first call and kept as a static, so the pointer returned below stays valid
    // after the function ends.
    static const std::string text = [] {
        std::string out =
            "Použitie: vidorama-render SCÉNA -o VÝSTUP [voľby]\n"
            "          vidorama-render SCÉNA -o 'snimka-%04d.png' --frames N [--orbit ...|\n"
            "                          --keyframes SÚBOR] [--frame-range A-B] [voľby]\n"
            "          vidorama-render --info SCÉNA [--up x|y|z]\n"
            "\n"
            "Vykreslí jeden obraz scény do súboru PNG, JPEG alebo SVG. Čítačka sa vyberá podľa\n"
            "textu „.asc“ (prednostne) alebo „.dat“ kdekoľvek v ceste; iné súbory (OBJ, STL, PLY,\n"
            "glTF, GLB, 3DS, OFF, Collada, FBX a ďalšie) sa čítajú podľa prípony knižnicou Open\n"
            "Asset Import Library. Importované modely sú zrkadlené v osi x, aby ich obraz\n"
            "zodpovedal pravotočivej kamere, vycentrované a otočené tak, aby ich os hore bola +z.\n"
            "\n";
        constexpr std::size_t kColumn = 23;
        for (const OptionRow& option : kOptions) {
            std::string head = std::string("  ") + option.name;
            if (option.value)
                head += std::string(" ") + option.value;
            // Columns count characters, not the bytes of their UTF-8 letters.
            std::size_t width = 0;
            // A UTF-8 continuation byte has the top bits 10 and is not counted. The head "  --size
            // ŠxV" is 13 bytes but 12 characters, so it gets 11 spaces.
            for (const char c : head)
                width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            out += head;
            // At least one space must stay before the help: a head of 22 characters still fits,
            // one of 23 or more puts its help on the next line.
            if (width + 1 > kColumn)
                out += "\n" + std::string(kColumn, ' ');
            else
                out += std::string(kColumn - width, ' ');
            for (const char c : std::string(option.help)) {
                out += c;
                if (c == '\n')
                    out += std::string(kColumn, ' ');
            }
            out += "\n";
        }
        out += "\nUhly sa čítajú v jednoduchej presnosti, celé čísla v rozsahu 32 bitov.\n";
        return out;
    }();
    return text.c_str();
}

// Reads the arguments from left to right, letting each option's row store its value, and only then
// checks how the options fit together, so those checks do not depend on their order. It stops at
// the first error and leaves `o` partly filled.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& o,
                        std::string& error) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        // Only long options take "=value", cut at the first equals sign, so a value may contain
        // others. "--size=" gives an empty value that its row refuses; it does not reach for the
        // next argument. "-o=x.png" is not cut and is an unknown option.
        if (arg.rfind("--", 0) == 0) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasInlineValue = true;
            }
        }
        // An empty argument and a lone "-" count as scene names. A value such as -1.5 after --yaw
        // does not get here, since it is consumed together with its option.
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        // --dome takes its angle only where one follows.
        if (arg == "--dome" && !hasInlineValue) {
            float deg;
            // Looks at the next argument before consuming it: "--dome 220" takes 220, "--dome
            // room.obj" leaves the file name and uses 180. A number out of range, such as 400, is
            // still taken and then refused by the row.
            const bool angle = i + 1 < args.size() && ParseFloat(args[i + 1], deg);
            value = angle ? args[++i] : "180";
            hasInlineValue = true;
        }
        const OptionRow* option = FindOption(arg);
        if (!option) {
            error = "neznáma voľba " + arg + " (pozri --help)";
            return false;
        }
        if (!option->value) {
            option->apply(o, value);
            continue;
        }
        if (!hasInlineValue) {
            if (i + 1 >= args.size()) {
                error = "voľbe " + arg + " chýba hodnota";
                return false;
            }
            // Taken whatever it looks like, so "--yaw -1.5" works, while "--size --frame" is
            // refused because "--frame" is not a size.
            value = args[++i];
        }
        if (!option->apply(o, value)) {
            error = "nesprávna hodnota „" + value + "“ voľby " + arg + ", očakáva sa " +
                    option->expected;
            return false;
        }
    }
    // Ends before the checks below, so --help works without a scene. A bad option anywhere on the
    // line has already been reported by then.
    if (o.help || o.version)
        return true;
    if (positional.size() != 1) {
        error = positional.empty() ? "chýba súbor scény (pozri --help)"
                                   : "zadajte práve jeden súbor scény";
        return false;
    }
    o.scenePath = positional[0];
    if (o.frame && o.distanceGiven) {
        error = "voľby --frame a --distance sa vylučujú: --frame vzdialenosť určí sama";
        return false;
    }
    // Both may change the size, the dome also the projection, and the default zoom below depends
    // on them.
    if (!SetUpDome(o, error) || !SetUpCubemap(o, error))
        return false;
    // Decided after the loop, so a lens wins over --projection whichever was written first.
    // Projection 8 alone has no lens to draw with and is refused.
    if (o.lensGiven)
        o.camera.m_nProjection = PK_FISHEYE_LENS;
    else if (o.camera.m_nProjection == PK_FISHEYE_LENS) {
        error = "projekcia 8 potrebuje objektív: zadajte --lens";
        return false;
    }
    if (!o.zoomGiven)
        o.camera.m_dPanoramaZoom = DefaultPanoramaZoom(o, o.camera.m_nProjection);
    if (o.outPath.empty() && !o.info) {
        error = "chýba výstupný súbor -o VÝSTUP.png, VÝSTUP.jpg alebo VÝSTUP.svg";
        return false;
    }
    // Comes last, so a missing output name gets the message above and not the one about %d.
    return CheckSequence(o, error);
}
