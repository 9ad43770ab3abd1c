// Wavefront OBJ: positions, polygons and lines. Materials, textures, normals and texture
// coordinates are not read: the scene's colour is the user's choice, and geometry never
// depends on them, so a missing .mtl file changes nothing.
#include "import/OwnReaders.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

class ObjParser {
public:
    ObjParser(std::string_view text, ImportedMesh& mesh, LoadError& err)
        : m_text(text), m_mesh(mesh), m_err(err) {}

    bool Parse() {
        m_mesh.format = "Wavefront OBJ";
        std::size_t at = m_text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; // a UTF-8 mark

        std::string joined;
        while (at < m_text.size()) {
            ++m_line;
            if ((m_line & 0xFFFF) == 0)
                ReportLoadProgress(at);
            std::size_t end = m_text.find('\n', at);
            if (end == std::string_view::npos)
                end = m_text.size();
            std::string_view line = m_text.substr(at, end - at);
            const int first = m_line;
            at = end + 1;
            // A backslash at the end of a line continues it on the next.
            if (Continues(line)) {
                joined.clear();
                while (Continues(line)) {
                    joined.append(line.substr(0, line.find_last_of('\\')));
                    joined += ' ';
                    if (at >= m_text.size()) {
                        line = {};
                        break;
                    }
                    end = m_text.find('\n', at);
                    if (end == std::string_view::npos)
                        end = m_text.size();
                    line = m_text.substr(at, end - at);
                    at = end + 1;
                    ++m_line;
                }
                joined.append(line);
                line = joined;
            }
            if (!Statement(line, first))
                return false;
        }
        if (m_mesh.objects == 0 && !m_mesh.positions.empty())
            m_mesh.objects = 1;
        // Positive references may name vertices that come later in the file.
        const auto count = static_cast<long long>(m_mesh.positions.size() / 3);
        if (m_largest >= count)
            return Fail(m_largestLine, "odkaz na vrchol " + std::to_string(m_largest + 1) +
                                           ", ale súbor má len " + std::to_string(count) +
                                           " vrcholov");
        return true;
    }

private:
    static bool Continues(std::string_view line) {
        std::size_t e = line.size();
        while (e > 0 && IsBlank(line[e - 1]))
            --e;
        return e > 0 && line[e - 1] == '\\';
    }

    bool Fail(int line, std::string detail) {
        m_err = {line, std::move(detail)};
        return false;
    }

    static void SkipBlank(std::string_view s, std::size_t& i) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
    }

    bool Real(std::string_view s, std::size_t& i, float& v, bool& present) {
        SkipBlank(s, i);
        present = i < s.size() && s[i] != '#';
        if (!present)
            return true;
        const char* first = s.data() + i;
        const char* last = s.data() + s.size();
        if (*first == '+')
            ++first;
        double d = 0;
        const auto r = std::from_chars(first, last, d);
        if (r.ec == std::errc::result_out_of_range) {
            d = HUGE_VAL; // the bounds check names it
        } else if (r.ec != std::errc() || (r.ptr < last && !IsBlank(*r.ptr) && *r.ptr != '#')) {
            return false;
        }
        v = static_cast<float>(d);
        i = static_cast<std::size_t>(r.ptr - s.data());
        while (i < s.size() && !IsBlank(s[i]) && s[i] != '#')
            ++i; // the rest of a token such as "1e999"
        return true;
    }

    // One corner "v", "v/vt", "v//vn" or "v/vt/vn"; only v is used.
    bool Corner(std::string_view tok, int line, std::uint32_t& index) {
        const char* first = tok.data();
        const char* last = tok.data() + tok.size();
        long long n = 0;
        const auto r = std::from_chars(first, last, n);
        if (r.ec != std::errc() || (r.ptr < last && *r.ptr != '/'))
            return Fail(line, "nesprávny odkaz na vrchol " + Quoted(tok));
        const long long count = static_cast<long long>(m_mesh.positions.size() / 3);
        const long long i = n < 0 ? count + n : n - 1; // negative: counted back from the last
        if (n == 0 || i < 0 || (n < 0 && i >= count) || i >= 0xFFFFFFFFll)
            return Fail(line, "odkaz na vrchol " + std::to_string(n) + ", ale doteraz je " +
                                  std::to_string(count) + " vrcholov");
        if (i >= count && i > m_largest) { // checked once the whole file is read
            m_largest = i;
            m_largestLine = line;
        }
        index = static_cast<std::uint32_t>(i);
        return true;
    }

    bool Statement(std::string_view s, int line) {
        std::size_t i = 0;
        SkipBlank(s, i);
        std::size_t k = i;
        while (k < s.size() && !IsBlank(s[k]))
            ++k;
        const std::string_view key = s.substr(i, k - i);
        i = k;
        if (key == "v") {
            float c[3];
            for (float& v : c) {
                bool present;
                if (!Real(s, i, v, present))
                    return Fail(line, "očakáva sa súradnica vrcholu");
                if (!present)
                    return Fail(line, "vrchol má menej ako tri súradnice");
            }
            m_mesh.positions.insert(m_mesh.positions.end(), c, c + 3);
            return true;
        }
        if (key == "f" || key == "fo" || key == "l" || key == "p") {
            m_corners.clear();
            for (;;) {
                SkipBlank(s, i);
                if (i >= s.size() || s[i] == '#')
                    break;
                std::size_t e = i;
                while (e < s.size() && !IsBlank(s[e]))
                    ++e;
                std::uint32_t index;
                if (!Corner(s.substr(i, e - i), line, index))
                    return false;
                m_corners.push_back(index);
                i = e;
            }
            if (key == "p") {
                m_mesh.points += m_corners.size();
            } else if (key == "l") {
                for (std::size_t c = 1; c < m_corners.size(); ++c)
                    m_mesh.lines.insert(m_mesh.lines.end(), {m_corners[c - 1], m_corners[c]});
            } else if (m_corners.size() >= 3) {
                m_mesh.faceSizes.push_back(static_cast<std::uint32_t>(m_corners.size()));
                m_mesh.faceCorners.insert(m_mesh.faceCorners.end(), m_corners.begin(),
                                          m_corners.end());
            } else if (m_corners.size() == 2) {
                m_mesh.lines.insert(m_mesh.lines.end(), {m_corners[0], m_corners[1]});
            }
            return true;
        }
        if (key == "o")
            ++m_mesh.objects;
        // Everything else (comments, groups, materials, normals, texture coordinates, curves)
        // does not change the polygons.
        return true;
    }

    std::string_view m_text;
    ImportedMesh& m_mesh;
    LoadError& m_err;
    int m_line = 0;
    std::vector<std::uint32_t> m_corners;
    long long m_largest = -1; // the largest reference past the vertices read so far
    int m_largestLine = 0;
};

} // namespace

bool ReadObj(std::string_view text, ImportedMesh& mesh, LoadError& err) {
    // Room guessed from the file's size, never from anything the file claims.
    mesh.positions.reserve(3 * (text.size() / 64));
    mesh.faceSizes.reserve(text.size() / 64);
    mesh.faceCorners.reserve(3 * (text.size() / 64));
    return ObjParser(text, mesh, err).Parse();
}
