// STL, binary and ASCII. A binary file may well begin with "solid" in its 80-byte header, so
// the size decides first: a file whose size is exactly what its triangle count says is binary.
#include "import/OwnReaders.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The set is fixed, so it does not depend on the locale, and a byte above 127 is simply not a
// space.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Keywords compared without regard to case: some writers shout them.
bool Is(std::string_view word, std::string_view keyword) {
    // `keyword` must be lower case: setting bit 0x20 turns 'S' (0x53) into 's' (0x73) and leaves
    // 's' alone.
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
    // Tab to carriage return (9 to 13) pass; any other control byte, such as the zeros that pad a
    // binary header, rules text out.
    for (const char c : head)
        if (static_cast<unsigned char>(c) < 9 ||
            (static_cast<unsigned char>(c) > 13 && static_cast<unsigned char>(c) < 32))
            return false;
    std::string lower(head);
    // This also changes other bytes, a line feed becoming '*', which does no harm because the copy
    // is only searched for two words.
    for (char& c : lower)
        c = static_cast<char>(c | 0x20);
    return lower.find("facet") != std::string::npos || lower.find("endsolid") != std::string::npos;
}

bool ReadBinary(std::string_view b, ImportedMesh& mesh, LoadError& err) {
    mesh.format = "STL (binárne)";
    mesh.objects = 1;
    // Without this check the unsigned subtraction below would wrap round for a short file.
    if (b.size() < 84) {
        err = {0, "binárne STL je kratšie ako jeho hlavička (84 bajtov)"};
        return false;
    }
    std::uint32_t count;
    std::memcpy(&count, b.data() + 80, 4);
    // Whole 50-byte records that fit after the header. A 200-byte file has room for 116 / 50 = 2,
    // so a count of 2 loads with the last 16 bytes ignored, while 3 is refused before anything is
    // allocated.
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
        // A record is 12 bytes of normal, 36 of corners (nine floats) and 2 more that are skipped.
        std::memcpy(&mesh.positions[9 * std::size_t{t}], p + 12, 36); // after the normal
        // Corners are not shared between triangles: triangle 2 gets vertices 6, 7 and 8.
        for (std::uint32_t k = 0; k < 3; ++k)
            mesh.faceCorners[3 * std::size_t{t} + k] = 3 * t + k;
    }
    return true;
}

// Reads the text word by word in one pass. Vertices go straight into the mesh, and a face is
// recorded only when its loop ends, as the range of vertices added since m_loopStart.
class TextStl {
public:
    TextStl(std::string_view s, ImportedMesh& mesh, LoadError& err)
        : m_s(s), m_mesh(mesh), m_err(err) {}

    bool Read() {
        m_mesh.format = "STL (text)";
        std::string_view w;
        std::size_t words = 0;
        while (Word(w)) {
            if ((++words & 0xFFFFF) == 0)
                ReportLoadProgress(m_i);
            if (Is(w, "solid")) {
                ++m_mesh.objects;
                // The rest of the line is the solid's name.
                SkipLine();
            } else if (Is(w, "facet") || Is(w, "outer")) {
                // A facet's corners, with or without the "outer loop" around them.
                if (!m_inLoop || Is(w, "facet"))
                    m_loopStart = static_cast<std::uint32_t>(m_mesh.positions.size() / 3);
                m_inLoop = true;
                // "facet normal nx ny nz": the normal is not needed.
                if (Is(w, "facet"))
                    SkipLine();
            } else if (Is(w, "vertex")) {
                if (!Vertex())
                    return false;
            } else if (Is(w, "endloop") || Is(w, "endfacet")) {
                EndLoop();
            }
            // "endsolid" and anything else: nothing to keep.
        }
        return true;
    }

private:
    bool Word(std::string_view& w) {
        // Line ends are counted only in front of a word, so m_line is the line of the word just
        // returned, which is the one Fail reports.
        while (m_i < m_s.size() && IsSpace(m_s[m_i])) {
            // A line ends with LF, CRLF or (old Mac exporters) CR alone.
            m_line += m_s[m_i] == '\n' ||
                      (m_s[m_i] == '\r' && (m_i + 1 == m_s.size() || m_s[m_i + 1] != '\n'));
            ++m_i;
        }
        const std::size_t start = m_i;
        while (m_i < m_s.size() && !IsSpace(m_s[m_i]))
            ++m_i;
        w = m_s.substr(start, m_i - start);
        return !w.empty();
    }

    void SkipLine() {
        // Stops before the line end, leaving it for Word to count.
        while (m_i < m_s.size() && m_s[m_i] != '\n' && m_s[m_i] != '\r')
            ++m_i;
    }

    bool Vertex() {
        if (!m_inLoop)
            return Fail("vrchol mimo steny („facet“)");
        for (int k = 0; k < 3; ++k) {
            std::string_view num;
            if (!Word(num))
                return Fail("súbor končí uprostred vrcholu");
            const char* first = num.data();
            // std::from_chars does not accept a leading plus sign.
            if (*first == '+')
                ++first;
            double d = 0;
            const auto r = std::from_chars(first, num.data() + num.size(), d);
            if (r.ec == std::errc::result_out_of_range)
                d = HUGE_VAL;
            else if (r.ec != std::errc() || r.ptr != num.data() + num.size())
                return Fail("očakáva sa súradnica vrcholu, je " + Quoted(num));
            m_mesh.positions.push_back(static_cast<float>(d));
        }
        return true;
    }

    void EndLoop() {
        const auto end = static_cast<std::uint32_t>(m_mesh.positions.size() / 3);
        // With 6 vertices before the loop and 9 now, the face has size 3 and corners 6, 7, 8.
        // Loops of fewer than three vertices add no face, and larger ones stay whole polygons.
        if (m_inLoop && end - m_loopStart >= 3) {
            m_mesh.faceSizes.push_back(end - m_loopStart);
            for (std::uint32_t v = m_loopStart; v < end; ++v)
                m_mesh.faceCorners.push_back(v);
        }
        // Makes the "endfacet" that follows an "endloop" add nothing, so the face is not recorded
        // twice.
        m_inLoop = false;
    }

    bool Fail(std::string detail) {
        m_err = {m_line, std::move(detail)};
        return false;
    }

    std::string_view m_s;
    ImportedMesh& m_mesh;
    LoadError& m_err;
    std::size_t m_i = 0;
    int m_line = 1;
    std::uint32_t m_loopStart = 0;
    bool m_inLoop = false;
};

} // namespace

bool ReadStl(std::string_view bytes, ImportedMesh& mesh, LoadError& err) {
    if (bytes.size() >= 84) {
        std::uint32_t count;
        std::memcpy(&count, bytes.data() + 80, 4);
        // Computed in 64 bits, as a large count times 50 would overflow 32. Two triangles need
        // exactly 84 + 100 = 184 bytes.
        if (84 + 50 * std::uint64_t{count} == bytes.size())
            return ReadBinary(bytes, mesh, err);
    }
    if (LooksLikeText(bytes))
        return TextStl(bytes.substr(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0), mesh, err)
            .Read();
    if (bytes.empty()) {
        err = {0, "súbor je prázdny"};
        return false;
    }
    // Neither the exact size nor text: ReadBinary either accepts the file with bytes left over or
    // says why it cannot.
    return ReadBinary(bytes, mesh, err);
}
