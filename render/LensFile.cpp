// Calibration files come from several programs in several shapes; what they share is a
// camera matrix of nine numbers and four distortion coefficients under a known name.
#include "render/LensFile.h"

#include "render/TextValues.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

// Completes a lens whose other fields are already set, because the edge angle is computed from
// them. The comparisons are negated so that NaN fails as well. On failure `lens` stays
// overwritten, so callers must not use it.
bool Finish(FisheyeLens& lens) {
    if (!(lens.fx > 0.0) || !(lens.fy > 0.0))
        return false;
    lens.edge = FisheyeMaxTheta(lens);
    return lens.edge > 0.0;
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Where `key` stands as a name of its own: "key:" in YAML, "<key" in XML.
std::size_t FindKey(const std::string& text, const std::string& key) {
    // Returns the position just past the key, or npos. Short keys such as "K" or "D" turn up
    // inside other words, hence the test on both neighbours: in "ID: 7" the D is passed over
    // because a letter precedes it. Skipping quotes and blanks lets a quoted "K" followed by a
    // colon match too.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const std::size_t end = at + key.size();
        if (at > 0 && IsWordChar(text[at - 1]))
            continue;
        if (end < text.size() && IsWordChar(text[end]))
            continue;
        const bool xml = at > 0 && text[at - 1] == '<';
        std::size_t after = end;
        while (after < text.size() && (text[after] == ' ' || text[after] == '"'))
            ++after;
        if (xml || (after < text.size() && text[after] == ':'))
            return end;
    }
    return std::string::npos;
}

// The numbers of the first list after `from`: "[a, b, ...]" or "<data>a b ...</data>".
bool ListAfter(const std::string& text, std::size_t from, std::vector<double>& out) {
    const std::size_t bracket = text.find('[', from), data = text.find("<data>", from);
    std::size_t begin, end;
    // Whichever form opens first after the key wins, so a bracket further down does not hide an
    // XML list that comes before it.
    if (bracket != std::string::npos && (data == std::string::npos || bracket < data)) {
        begin = bracket + 1;
        end = text.find(']', begin);
    } else if (data != std::string::npos) {
        begin = data + 6;
        end = text.find("</data>", begin);
    } else {
        return false;
    }
    if (end == std::string::npos)
        return false;
    out.clear();
    std::string token;
    // Runs one step past the last character and reads a space there, which flushes the final
    // number: in "[1, 2]" the 2 is stored only at i == end. Separators in a row add nothing, and
    // an empty list succeeds with no numbers, leaving the count to the caller.
    for (std::size_t i = begin; i <= end; ++i) {
        const char c = i < end ? text[i] : ' ';
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!token.empty()) {
                double v;
                if (!ParseFiniteDouble(token, v))
                    return false;
                out.push_back(v);
                token.clear();
            }
        } else {
            token += c;
        }
    }
    return true;
}

bool FindList(const std::string& text, const char* const* keys, std::size_t want,
              std::vector<double>& out) {
    // The names are tried in the order given, not in the order of the text. One whose list is
    // unreadable or too short gives way to the next; a longer list is accepted and the caller uses
    // its first numbers.
    for (const char* const* key = keys; *key; ++key) {
        const std::size_t at = FindKey(text, *key);
        if (at != std::string::npos && ListAfter(text, at, out) && out.size() >= want)
            return true;
    }
    return false;
}

} // namespace

bool ParseLensText(const std::string& text, FisheyeLens& lens) {
    if (text.rfind("kb:", 0) != 0)
        return false;
    std::vector<double> v;
    std::size_t start = 3;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // A space after a comma is allowed, as strtod allows it.
        const std::size_t first = text.find_first_not_of(" \t", start);
        double x;
        // A trailing comma leaves nothing to find and fails here. `first` cannot pass `comma`, as
        // a comma is not a blank, so the length never wraps below zero.
        if (first == std::string::npos ||
            !ParseFiniteDouble(
                text.substr(first, comma == std::string::npos ? std::string::npos : comma - first),
                x))
            return false;
        v.push_back(x);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Exactly eight: two focal lengths, the two centre coordinates, then four coefficients, as in
    // "kb:500,510,320,240,0.1,0,0,0".
    if (v.size() != 8)
        return false;
    lens = {v[0], v[1], v[2], v[3], {v[4], v[5], v[6], v[7]}};
    return Finish(lens);
}

bool ParseLensFile(const std::string& text, const std::string& name, FisheyeLens& lens,
                   std::string& error) {
    static const char* const kMatrix[] = {"camera_matrix", "cameraMatrix", "K", "k", nullptr};
    static const char* const kDistortion[] = {
        "distortion_coefficients", "dist_coeffs", "distCoeffs", "D", "d", nullptr};
    const std::size_t model = FindKey(text, "distortion_model");
    // Checked before the numbers, because another model's file can hold lists that would parse
    // just as well. Only the rest of the key's line is searched; a file that names no model is
    // taken as fisheye.
    if (model != std::string::npos) {
        const std::size_t line = text.find('\n', model);
        const std::string value =
            text.substr(model, line == std::string::npos ? std::string::npos : line - model);
        if (value.find("equidistant") == std::string::npos &&
            value.find("fisheye") == std::string::npos) {
            error = "súbor „" + name + "“ opisuje iný model objektívu než rybie oko " +
                    "(distortion_model: equidistant)";
            return false;
        }
    }
    std::vector<double> m, d;
    if (!FindList(text, kMatrix, 9, m)) {
        error = "v súbore „" + name + "“ chýba matica kamery (camera_matrix alebo K, 9 čísel)";
        return false;
    }
    if (!FindList(text, kDistortion, 4, d)) {
        error = "v súbore „" + name + "“ chýbajú štyri koeficienty skreslenia " +
                "(distortion_coefficients alebo D)";
        return false;
    }
    // The matrix is row by row, fx 0 cx, 0 fy cy, 0 0 1: from 500 0 320 0 510 240 0 0 1 come 500,
    // 510, 320 and 240. Coefficients after the fourth are ignored.
    lens = {m[0], m[4], m[2], m[5], {d[0], d[1], d[2], d[3]}};
    if (!Finish(lens)) {
        error = "súbor „" + name + "“: ohniskové vzdialenosti musia byť kladné";
        return false;
    }
    return true;
}
