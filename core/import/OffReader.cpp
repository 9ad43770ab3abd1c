// OFF (Object File Format): a header word ending in "OFF" (C, N, ST, 4 prefixes say what
// extra values each vertex line carries), the counts, one vertex per line, then one polygon
// per line as a corner count and the corners. Line by line, so extra values (colours,
// normals, texture coordinates) after the numbers a line needs are passed over.
#include "import/OwnReaders.h"

#include "scene/readers/TextScan.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Keeps a wrong corner as the file gave it: 17 digits write 4294967296 in full, and an infinite
// value still prints as text, where a cast to an integer would be undefined.
std::string IndexText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The stages share one cursor, m_at, which only moves forward: the header has to leave it at the
// first vertex line, and the vertices at the first polygon line. A false result comes from Fail,
// so m_err is filled in by then.
class OffParser {
public:
    OffParser(std::string_view text, ImportedMesh& mesh, LoadError& err)
        : m_t(text), m_mesh(mesh), m_err(err) {}

    bool Parse() {
        m_mesh.format = "OFF";
        m_mesh.objects = 1;
        // Without this, a mark in front of a comment line would itself be taken for the header
        // word.
        if (m_t.substr(0, 3) == "\xEF\xBB\xBF")
            m_at = 3; // a UTF-8 mark
        std::uint64_t counts[3] = {0, 0, 0};
        return Header(counts) && Vertices(counts[0]) && Faces(counts[1], counts[0]);
    }

private:
    bool Header(std::uint64_t counts[3]) {
        std::string_view line;
        if (!NextLine(line))
            return Fail("súbor je prázdny");
        std::size_t i = 0;
        // Word leaves i just behind the header word, so counts on the same line are read on from
        // there.
        const std::string_view word = Word(line, i);
        if (word.size() < 3 || word.substr(word.size() - 3) != "OFF")
            return Fail("súbor nezačína slovom „OFF“");
        // Case matters here: "nOFF" and "4OFF" are refused because their vertices do not have
        // three coordinates, while "NOFF" (normals) passes.
        if (word.find('4') != std::string_view::npos || word.find('n') != std::string_view::npos)
            return Fail("OFF v " + std::string(word) + " (iný počet rozmerov ako 3) sa nedá čítať");
        // The counts may follow on the header's line or on the next.
        int got = 0;
        // `got` lives on from line to line, so "OFF 8" followed by "6 12" gives 8, 6 and 12. Two
        // counts are enough to go on; the third is read where it stands on the same line, but
        // nothing depends on it.
        for (;;) {
            while (got < 3) {
                double v;
                if (!Number(line, i, v))
                    break;
                // The negated comparison also refuses NaN, which from_chars accepts as a number.
                if (!(v >= 0) || v != std::floor(v))
                    return Fail("nesprávny počet");
                // The cap keeps the cast defined for huge and infinite values, and the sum of two
                // counts below within 64 bits.
                counts[got++] = static_cast<std::uint64_t>(std::min(v, 1e18));
            }
            if (got >= 2)
                break;
            if (!NextLine(line))
                return Fail("chýbajú počty vrcholov a stien");
            i = 0;
        }
        // Each vertex line and each polygon line takes at least six characters.
        const std::uint64_t left = m_at < m_t.size() ? m_t.size() - m_at : 0;
        // With 600 bytes left, vertices and polygons together can be 100 at most. This must come
        // before Vertices, which reserves memory by the count.
        if (counts[0] > left / 6 || counts[1] > left / 6 || counts[0] + counts[1] > left / 6)
            return Fail("hlavička hlási " + std::to_string(counts[0]) + " vrcholov a " +
                        std::to_string(counts[1]) + " stien, na ktoré je súbor príliš krátky");
        return true;
    }

    bool Vertices(std::uint64_t count) {
        m_mesh.positions.reserve(3 * count);
        std::string_view line;
        for (std::uint64_t v = 0; v < count; ++v) {
            if ((v & 0x3FFFF) == 0)
                ReportLoadProgress(m_at);
            if (!NextLine(line))
                return Fail("súbor končí predčasne, chýba vrchol " + std::to_string(v + 1));
            std::size_t i = 0;
            for (int k = 0; k < 3; ++k) {
                double c;
                if (!Number(line, i, c))
                    return Fail("vrchol potrebuje tri súradnice", m_line);
                m_mesh.positions.push_back(static_cast<float>(c));
            }
        }
        return true;
    }

    bool Faces(std::uint64_t count, std::uint64_t vertices) {
        std::string_view line;
        for (std::uint64_t f = 0; f < count; ++f) {
            if ((f & 0x3FFFF) == 0)
                ReportLoadProgress(m_at);
            if (!NextLine(line))
                return Fail("súbor končí predčasne, chýba stena " + std::to_string(f + 1));
            if (!Face(line, vertices))
                return false;
        }
        return true;
    }

    // One polygon line; two corners make a line, fewer nothing.
    bool Face(std::string_view line, std::uint64_t vertices) {
        std::size_t i = 0;
        double n;
        // A corner takes at least a character, so a count above the line's length cannot be true;
        // NaN fails the negated comparison.
        if (!Number(line, i, n) || !(n >= 0) || n != std::floor(n) || n > double(line.size()))
            return Fail("očakáva sa počet rohov steny", m_line);
        const auto corners = static_cast<std::uint32_t>(n);
        // Where this polygon's corners begin, so that they can be taken out again if it turns out
        // to be no polygon.
        const std::size_t first = m_mesh.faceCorners.size();
        for (std::uint32_t k = 0; k < corners; ++k) {
            double c;
            if (!Number(line, i, c) || c != std::floor(c))
                return Fail("stena má menej rohov, ako hlási", m_line);
            if (c < 0 || c >= static_cast<double>(vertices))
                return Fail("stena odkazuje na vrchol " + IndexText(c) +
                                ", ale súbor má vrcholy 0 až " +
                                std::to_string(static_cast<long long>(vertices) - 1),
                            m_line);
            m_mesh.faceCorners.push_back(static_cast<std::uint32_t>(c));
        }
        if (corners >= 3) {
            m_mesh.faceSizes.push_back(corners);
            return true;
        }
        // For "2 4 5" the pair 4, 5 is copied to the lines and then dropped from faceCorners,
        // whose length must stay the sum of faceSizes.
        if (corners == 2)
            m_mesh.lines.insert(m_mesh.lines.end(),
                                m_mesh.faceCorners.begin() + static_cast<std::ptrdiff_t>(first),
                                m_mesh.faceCorners.end());
        m_mesh.faceCorners.resize(first);
        return true;
    }

    bool Fail(std::string detail, int line = 0) {
        m_err = {line, std::move(detail)};
        return false;
    }

    // The next line that holds anything but a comment.
    bool NextLine(std::string_view& line) {
        while (m_at < m_t.size()) {
            std::size_t end = m_t.find('\n', m_at);
            if (end == std::string_view::npos)
                end = m_t.size();
            line = m_t.substr(m_at, end - m_at);
            m_at = end + 1;
            // Blank and comment lines count too, so that an error names the line an editor shows.
            ++m_line;
            const std::size_t hash = line.find('#');
            if (hash != std::string_view::npos)
                line = line.substr(0, hash);
            if (line.find_first_not_of(" \t\r\f\v") != std::string_view::npos)
                return true;
        }
        return false;
    }

    static std::string_view Word(std::string_view s, std::size_t& i) {
        while (i < s.size() && IsScanSpace(s[i]))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && !IsScanSpace(s[i]))
            ++i;
        return s.substr(start, i - start);
    }

    // The whole word has to be a number, so "1.5x" fails. A leading plus is stepped over because
    // from_chars does not take one, and a number too large for a double becomes infinity, which
    // the checks on counts and corners then refuse.
    static bool Number(std::string_view s, std::size_t& i, double& v) {
        const std::string_view w = Word(s, i);
        if (w.empty())
            return false;
        const char* first = w.data() + (w[0] == '+' ? 1 : 0);
        const auto r = std::from_chars(first, w.data() + w.size(), v);
        if (r.ec == std::errc::result_out_of_range)
            v = HUGE_VAL;
        else if (r.ec != std::errc() || r.ptr != w.data() + w.size())
            return false;
        return true;
    }

    std::string_view m_t;
    ImportedMesh& m_mesh;
    LoadError& m_err;
    std::size_t m_at = 0;
    int m_line = 0;
};

} // namespace

// After a false result `mesh` may already hold some of the vertices and polygons, so the caller
// should not use it.
bool ReadOff(std::string_view text, ImportedMesh& mesh, LoadError& err) {
    return OffParser(text, mesh, err).Parse();
}
