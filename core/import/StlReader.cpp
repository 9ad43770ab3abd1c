// STL, binary and ASCII. A binary file may well begin with "solid" in its 80-byte header, so
// the size decides first: a file whose size is exactly what its triangle count says is binary.
#include "import/OwnReaders.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Keywords compared without regard to case: some writers shout them.
bool Is(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if ((word[k] | 0x20) != keyword[k])
            return false;
    return true;
}

bool LooksLikeText(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (bytes.size() < 5 || !Is(bytes.substr(0, 5), "solid"))
        return false;
    // Text exporters follow the header line with "facet" or, for an empty solid, "endsolid".
    const std::string_view head = bytes.substr(0, 1024);
    for (const char c : head)
        if (static_cast<unsigned char>(c) < 9 ||
            (static_cast<unsigned char>(c) > 13 && static_cast<unsigned char>(c) < 32))
            return false;
    std::string lower(head);
    for (char& c : lower)
        c = static_cast<char>(c | 0x20);
    return lower.find("facet") != std::string::npos || lower.find("endsolid") != std::string::npos;
}

bool ReadBinary(std::string_view b, ImportedMesh& mesh, LoadError& err) {
    mesh.format = "STL (binárne)";
    mesh.objects = 1;
    if (b.size() < 84) {
        err = {0, "binárne STL je kratšie ako jeho hlavička (84 bajtov)"};
        return false;
    }
    std::uint32_t count;
    std::memcpy(&count, b.data() + 80, 4);
    const std::uint64_t room = (b.size() - 84) / 50;
    if (count > room) {
        err = {0, "hlavička hlási " + std::to_string(count) +
                      " trojuholníkov, ale súbor má miesto len pre " + std::to_string(room)};
        return false;
    }
    mesh.positions.resize(9 * std::size_t{count});
    mesh.faceSizes.assign(count, 3);
    mesh.faceCorners.resize(3 * std::size_t{count});
    const char* p = b.data() + 84;
    for (std::uint32_t t = 0; t < count; ++t, p += 50) {
        if ((t & 0x3FFFF) == 0)
            ReportLoadProgress(84 + std::size_t{t} * 50);
        std::memcpy(&mesh.positions[9 * std::size_t{t}], p + 12, 36); // after the normal
        for (std::uint32_t k = 0; k < 3; ++k)
            mesh.faceCorners[3 * std::size_t{t} + k] = 3 * t + k;
    }
    return true;
}

bool ReadText(std::string_view s, ImportedMesh& mesh, LoadError& err) {
    mesh.format = "STL (text)";
    std::size_t i = 0;
    int line = 1;
    std::uint32_t loopStart = 0;
    bool inLoop = false;
    const auto word = [&](std::string_view& w) {
        while (i < s.size() && IsSpace(s[i])) {
            // A line ends with LF, CRLF or (old Mac exporters) CR alone.
            line += s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'));
            ++i;
        }
        const std::size_t start = i;
        while (i < s.size() && !IsSpace(s[i]))
            ++i;
        w = s.substr(start, i - start);
        return !w.empty();
    };
    std::string_view w;
    std::size_t words = 0;
    while (word(w)) {
        if ((++words & 0xFFFFF) == 0)
            ReportLoadProgress(i);
        if (Is(w, "solid")) {
            ++mesh.objects;
            // The rest of the line is the solid's name (old Mac exporters end lines with CR).
            while (i < s.size() && s[i] != '\n' && s[i] != '\r')
                ++i;
        } else if (Is(w, "facet") || Is(w, "outer")) {
            // A facet's corners, with or without the "outer loop" around them.
            if (!inLoop || Is(w, "facet"))
                loopStart = static_cast<std::uint32_t>(mesh.positions.size() / 3);
            inLoop = true;
            // "facet normal nx ny nz": the normal is not needed.
            if (Is(w, "facet"))
                while (i < s.size() && s[i] != '\n' && s[i] != '\r')
                    ++i;
        } else if (Is(w, "vertex")) {
            if (!inLoop) {
                err = {line, "vrchol mimo steny („facet“)"};
                return false;
            }
            for (int k = 0; k < 3; ++k) {
                std::string_view num;
                if (!word(num)) {
                    err = {line, "súbor končí uprostred vrcholu"};
                    return false;
                }
                const char* first = num.data();
                if (*first == '+')
                    ++first;
                double d = 0;
                const auto r = std::from_chars(first, num.data() + num.size(), d);
                if (r.ec == std::errc::result_out_of_range)
                    d = HUGE_VAL;
                else if (r.ec != std::errc() || r.ptr != num.data() + num.size()) {
                    err = {line, "očakáva sa súradnica vrcholu, je " + Quoted(num)};
                    return false;
                }
                mesh.positions.push_back(static_cast<float>(d));
            }
        } else if (Is(w, "endloop") || Is(w, "endfacet")) {
            const auto end = static_cast<std::uint32_t>(mesh.positions.size() / 3);
            if (inLoop && end - loopStart >= 3) {
                mesh.faceSizes.push_back(end - loopStart);
                for (std::uint32_t v = loopStart; v < end; ++v)
                    mesh.faceCorners.push_back(v);
            }
            inLoop = false;
        }
        // "facet normal", "endfacet", "endsolid": nothing to keep.
    }
    return true;
}

} // namespace

bool ReadStl(std::string_view bytes, ImportedMesh& mesh, LoadError& err) {
    if (bytes.size() >= 84) {
        std::uint32_t count;
        std::memcpy(&count, bytes.data() + 80, 4);
        if (84 + 50 * std::uint64_t{count} == bytes.size())
            return ReadBinary(bytes, mesh, err);
    }
    if (LooksLikeText(bytes))
        return ReadText(bytes.substr(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0), mesh, err);
    if (bytes.empty()) {
        err = {0, "súbor je prázdny"};
        return false;
    }
    return ReadBinary(bytes, mesh, err);
}
