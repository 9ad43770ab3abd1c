// The native .dat reader: "%i" integers, "%f" reals, faces one per line with an optional
// fourth corner in the 19-character rest of the line.
#include "scene/SceneData.h"
#include "scene/readers/TextScan.h"
#include "surface/HugePages.h"

#include <algorithm>

namespace {

class DatParser {
public:
    explicit DatParser(std::string_view text) : m_text(text), m_cur(text) {}

    bool Parse(ModelData& data, LoadError& err);

private:
    bool Fail(LoadError& err, std::string detail) {
        // At the end of the text the problem belongs to the file's last line.
        std::size_t at = m_cur.Pos();
        if (at >= m_text.size() && at > 0)
            at = m_text.size() - 1;
        err = {LineAt(m_text, at), std::move(detail)};
        return false;
    }
    bool Int(std::int32_t& v, const What& what, LoadError& err) {
        m_cur.SkipSpace();
        const std::size_t at = m_cur.Pos();
        switch (m_cur.ReadInt(v)) {
        case ScanResult::Ok:
            return true;
        case ScanResult::OutOfRange:
            m_cur.SetPos(at);
            return Fail(err, what.Str() + " je mimo rozsahu celých čísel");
        default:
            return Fail(err, m_cur.AtEnd() ? "súbor končí predčasne, chýba " + what.Str()
                                           : "očakáva sa celé číslo (" + what.Str() + ")");
        }
    }
    bool Position(int& index, int vertices, const What& what, LoadError& err) {
        m_cur.SkipSpace();
        const std::size_t at = m_cur.Pos();
        std::int32_t pos;
        if (!Int(pos, what, err))
            return false;
        if (pos > vertices) {
            m_cur.SetPos(at);
            return Fail(err, what.Str() + " je " + std::to_string(pos) + ", ale súbor má len " +
                                 std::to_string(vertices) + " vrcholov");
        }
        index = pos < 1 ? 0 : pos - 1; // positions below 1 name the first vertex
        return true;
    }
    bool FaceRest(int& fourth, int vertices, int face, LoadError& err);

    std::string_view m_text;
    TextCursor m_cur;
};

bool DatParser::Parse(ModelData& data, LoadError& err) {
    std::int32_t kind, nVertices, nRecords;
    if (!Int(kind, {"typ modelu"}, err))
        return false;
    data.surface = kind; // any non-zero kind is a surface model, kept as read
    const char* const recordName = kind == 0 ? "hrán" : "stien";
    if (!Int(nVertices, {"počet vrcholov"}, err) ||
        !Int(nRecords, {kind == 0 ? "počet hrán" : "počet stien"}, err))
        return false;
    if (nVertices < 1)
        return Fail(err, "počet vrcholov musí byť aspoň 1, je " + std::to_string(nVertices));
    if (nRecords < 1)
        return Fail(err, std::string("počet ") + recordName + " musí byť aspoň 1, je " +
                             std::to_string(nRecords));

    // Room for as many records as the file's size can hold (a vertex record takes at least
    // six characters), never for what an untrusted count claims.
    const std::size_t bytes = m_text.size();
    ReserveHuge(data.coords,
                3 * std::min<std::size_t>(static_cast<std::size_t>(nVertices), bytes / 6));
    ReserveHuge(data.corners,
                4 * std::min<std::size_t>(static_cast<std::size_t>(nRecords), bytes / 4));

    float max = 0.0f;
    static const char* const coordinate[3] = {"súradnica x vrcholu", "súradnica y vrcholu",
                                              "súradnica z vrcholu"};
    for (std::int32_t i = 0; i < nVertices; ++i) {
        if ((i & 4095) == 0)
            ReportLoadProgress(m_cur.Pos());
        for (int a = 0; a < 3; ++a) {
            const What what{coordinate[a], i + 1};
            m_cur.SkipSpace();
            const std::size_t at = m_cur.Pos();
            float v;
            if (m_cur.ReadFloat(v) != ScanResult::Ok)
                return Fail(err, m_cur.AtEnd() ? "súbor končí predčasne, chýba " + what.Str()
                                               : "očakáva sa reálne číslo (" + what.Str() + ")");
            if (!std::isfinite(v)) {
                m_cur.SetPos(at);
                return Fail(err, what.Str() + " nie je konečné číslo");
            }
            data.coords.push_back(v);
            TrackMax(max, v);
        }
    }
    if (!ComputeScale(max, data.scale, err))
        return false;

    data.cornersPerRecord = data.surface == 0 ? 2 : 4;
    for (std::int32_t r = 1; r <= nRecords; ++r) {
        if ((r & 4095) == 0)
            ReportLoadProgress(m_cur.Pos());
        if (data.surface == 0) {
            int i, j;
            if (!Position(i, nVertices, {"1. vrchol hrany", r}, err) ||
                !Position(j, nVertices, {"2. vrchol hrany", r}, err))
                return false;
            data.corners.insert(data.corners.end(), {i, j});
        } else {
            int i, j, k, l;
            if (!Position(i, nVertices, {"1. roh steny", r}, err) ||
                !Position(j, nVertices, {"2. roh steny", r}, err) ||
                !Position(k, nVertices, {"3. roh steny", r}, err) ||
                !FaceRest(l, nVertices, r, err))
                return false;
            data.corners.insert(data.corners.end(), {i, j, k, l});
        }
    }
    return true;
}

// The rest of a face line after its third corner, read as a 19-character line buffer would
// read it (a CR before the LF belongs to the line end). It names the fourth corner when it
// starts with an integer.
bool DatParser::FaceRest(int& fourth, int vertices, int face, LoadError& err) {
    const std::size_t start = m_cur.Pos();
    char window[19];
    std::size_t windowSize = 0;
    std::size_t p = start;
    bool reachedEnd = false;
    while (windowSize < sizeof(window) && p < m_text.size()) {
        char c = m_text[p];
        if (c == '\r' && p + 1 < m_text.size() && m_text[p + 1] == '\n') {
            ++p;
            c = '\n';
        }
        if (c == '\0')
            return Fail(err, "riadok steny " + std::to_string(face) + " obsahuje nulový znak");
        window[windowSize++] = c;
        ++p;
        if (c == '\n') {
            reachedEnd = true;
            break;
        }
    }
    if (!reachedEnd) {
        // The rest did not fit: whatever follows on the line would be read as the next face.
        for (std::size_t q = p; q < m_text.size() && m_text[q] != '\n'; ++q) {
            if (!IsScanSpace(m_text[q])) {
                return Fail(err, "zvyšok riadku steny " + std::to_string(face) +
                                     " za tretím rohom je dlhší ako 19 znakov");
            }
        }
    }
    TextCursor rest(std::string_view(window, windowSize));
    std::int32_t l;
    switch (rest.ReadInt(l)) {
    case ScanResult::Ok:
        if (l > vertices)
            return Fail(err, "4. roh steny " + std::to_string(face) + " je " + std::to_string(l) +
                                 ", ale súbor má len " + std::to_string(vertices) + " vrcholov");
        fourth = l < 1 ? 0 : l - 1;
        break;
    case ScanResult::OutOfRange:
        return Fail(err, "4. roh steny " + std::to_string(face) + " je mimo rozsahu celých čísel");
    default:
        fourth = -1;
        break;
    }
    m_cur.SetPos(p);
    return true;
}

// ---------------------------------------------------------------------------------------
// 3D Studio ASCII .asc files, fixed layout

} // namespace

bool ParseDat(std::string_view text, ModelData& data, LoadError& err) {
    return DatParser(text).Parse(data, err);
}
