// The 3D Studio ASCII reader for the fixed layout: the header on line 4, the vertex lines from
// line 6, one line after each face, read through a 200-character line buffer.
#include "scene/SceneData.h"
#include "scene/readers/TextScan.h"
#include "surface/HugePages.h"

#include <algorithm>

namespace {

// Walks the text once from top to bottom, relying on line positions instead of recognising what a
// line says. The header gives the two counts, which then decide how many vertex and face lines are
// taken, with single lines skipped between the sections. All steps share one position and one line
// number, both advanced by NextLine alone, so they must run in file order. Words on a line are
// counted off but not compared with the expected text, and the first problem ends the reading with
// its line number.
class AscParser {
public:
    explicit AscParser(std::string_view text) : m_text(text) {}

    bool Parse(ModelData& data, LoadError& err);
    std::size_t Pos() const { return m_pos; }

private:
    bool Counts(std::int32_t& nVertices, std::int32_t& nFaces, LoadError& err);
    bool Vertices(std::int32_t nVertices, PreparedBlocks* prepared, ModelData& data, float& max,
                  LoadError& err);
    bool Faces(std::int32_t nFaces, std::int32_t nVertices, PreparedBlocks* prepared,
               ModelData& data, LoadError& err);
    // Next line without its line end, as a 200-character line buffer reads it.
    // `parsed` lines are read for their fields, so a NUL byte (which would end the text the
    // fields are read from) is an error there; skipped lines may hold anything.
    bool NextLine(std::string_view& line, LoadError& err, const What& expected,
                  bool checkLength = true, bool parsed = false);
    // Uses the number of the line taken last. Returning false lets callers pass the failure on in
    // one statement.
    bool Fail(LoadError& err, std::string detail) {
        err = {m_line, std::move(detail)};
        return false;
    }
    bool Word(TextCursor& cur, std::string_view& w, std::size_t maxLen, LoadError& err,
              const char* expected) {
        if (!cur.ReadWord(w))
            return Fail(err, std::string("riadok je neúplný, očakáva sa ") + expected);
        if (w.size() > maxLen)
            return Fail(err, "slovo " + Quoted(w, 24) + " je dlhšie ako " + std::to_string(maxLen) +
                                 " znakov");
        return true;
    }

    std::string_view m_text;
    // Stands at the start of the next unread line, or at the size of the text when nothing is
    // left.
    std::size_t m_pos = 0;
    int m_line = 0;
};

bool AscParser::NextLine(std::string_view& line, LoadError& err, const What& expected,
                         bool checkLength, bool parsed) {
    if (m_pos >= m_text.size()) {
        // The missing line is counted too, so the error points just past the last line that
        // exists.
        m_line++;
        return Fail(err, "súbor končí predčasne, chýba " + expected.Str());
    }
    std::size_t end = m_text.find('\n', m_pos);
    const std::size_t next = end == std::string_view::npos ? m_text.size() : end + 1;
    if (end == std::string_view::npos)
        end = m_text.size();
    std::size_t len = end - m_pos;
    // A CR is dropped only in front of an LF. A lone CR, or one ending a text that has no final
    // LF, stays part of the line and counts towards its length.
    if (len > 0 && end < m_text.size() && m_text[end - 1] == '\r')
        --len;
    line = m_text.substr(m_pos, len);
    m_pos = next;
    ++m_line;
    // 198 characters, the line feed and a closing NUL make up the 200 of the buffer. The length is
    // taken without the CR.
    if (checkLength && line.size() > 198)
        return Fail(err, "riadok je dlhší ako 198 znakov");
    // The line has already been consumed here, so the position and the line number agree with the
    // error.
    if (parsed && line.find('\0') != std::string_view::npos)
        return Fail(err, "riadok obsahuje nulový znak");
    return true;
}

bool AscParser::Counts(std::int32_t& nVertices, std::int32_t& nFaces, LoadError& err) {
    std::string_view line, w;
    // The content of these three lines is ignored, but they must exist and keep to the length
    // limit.
    for (int i = 0; i < 3; ++i)
        if (!NextLine(line, err, {"hlavička"}))
            return false;
    if (!NextLine(line, err, {"riadok s počtami vrcholov a stien"}, true, true))
        return false;
    TextCursor cur(line);
    const char* const expected =
        "hlavička v tvare „Tri-mesh, Vertices: 8 Faces: 12“ (slovo, slovo, počet vrcholov, "
        "slovo, počet stien)";
    // In "Tri-mesh, Vertices: 8 Faces: 12" this passes "Tri-mesh," and "Vertices:". The number 8
    // comes next, then the word "Faces:" and the number 12.
    if (!Word(cur, w, 99, err, expected) || !Word(cur, w, 99, err, expected))
        return false;
    if (cur.ReadInt(nVertices) != ScanResult::Ok)
        return Fail(err, std::string("očakáva sa ") + expected);
    if (!Word(cur, w, 99, err, expected))
        return false;
    if (cur.ReadInt(nFaces) != ScanResult::Ok)
        return Fail(err, std::string("očakáva sa ") + expected);
    // With both counts at least 1, the later conversions to std::size_t cannot turn a negative
    // count into a huge one.
    if (nVertices < 1)
        return Fail(err, "počet vrcholov musí byť aspoň 1, je " + std::to_string(nVertices));
    if (nFaces < 1)
        return Fail(err, "počet stien musí byť aspoň 1, je " + std::to_string(nFaces));
    return true;
}

bool AscParser::Vertices(std::int32_t nVertices, PreparedBlocks* prepared, ModelData& data,
                         float& max, LoadError& err) {
    std::string_view line, w;
    const char* const vertexShape = "riadok vrcholu v tvare „Vertex 0: X: 1.5 Y: -2 Z: 0.25“";
    for (std::int32_t i = 0; i < nVertices; ++i) {
        // True for the first vertex and then for every 4096th. The numbers passed to Reached are
        // those already complete: i vertices and no faces yet.
        if ((i & 4095) == 0) {
            ReportLoadProgress(m_pos);
            if (prepared)
                prepared->Reached(static_cast<std::size_t>(i), 0);
        }
        if (!NextLine(line, err, {"vrchol", i}, true, true))
            return false;
        TextCursor cur(line);
        // Passes "Vertex", "0:" and "X:". The loop below then takes a number, and one more word
        // before each of Y and Z, so "Vertex 0: X: 1.5 Y: -2 Z: 0.25" stores 1.5, -2 and 0.25. The
        // written vertex number is not used; the order of the lines decides.
        for (int k = 0; k < 3; ++k)
            if (!Word(cur, w, 99, err, vertexShape))
                return false;
        for (int a = 0; a < 3; ++a) {
            if (a > 0 && !Word(cur, w, 99, err, vertexShape))
                return false;
            float v;
            if (cur.ReadFloat(v) != ScanResult::Ok)
                return Fail(err, std::string("očakáva sa reálne číslo súradnice ") + "XYZ"[a] +
                                     " (" + vertexShape + ")");
            if (!std::isfinite(v))
                return Fail(err, std::string("súradnica ") + "XYZ"[a] + " nie je konečné číslo");
            data.coords.push_back(v);
            TrackMax(max, v);
        }
    }
    return true;
}

bool AscParser::Faces(std::int32_t nFaces, std::int32_t nVertices, PreparedBlocks* prepared,
                      ModelData& data, LoadError& err) {
    std::string_view line;
    const char* const faceShape = "riadok steny v tvare „Face 0: A:0 B:1 C:2“";
    for (std::int32_t f = 0; f < nFaces; ++f) {
        if ((f & 4095) == 0) {
            ReportLoadProgress(m_pos);
            // All vertices are complete by now, so their full count is passed along with the f
            // faces stored so far.
            if (prepared)
                prepared->Reached(static_cast<std::size_t>(nVertices), static_cast<std::size_t>(f));
        }
        if (!NextLine(line, err, {"stena", f}, true, true))
            return false;
        TextCursor cur(line);
        // For "Face 0: A:0 B:1 C:2" these are "Face", "0:", "A:0", "B:1" and "C:2". Each corner
        // has to be one word with its label, since the last three tokens are taken as the corners.
        std::string_view tokens[5];
        for (auto& t : tokens)
            if (!Word(cur, t, 99, err, faceShape))
                return false;
        int corner[3];
        for (int k = 0; k < 3; ++k) {
            const std::string_view t = tokens[2 + k];
            if (t.size() > 19)
                return Fail(err, "údaj rohu " + Quoted(t, 24) + " je dlhší ako 19 znakov");
            std::int32_t a;
            // Cuts off the two characters of the label, so "B:1" leaves "1". The size test keeps
            // substr from starting beyond the end of a one-character token, which would throw.
            TextCursor num(t.size() > 2 ? t.substr(2) : std::string_view());
            const ScanResult r = num.ReadInt(a);
            // Tested before the general failure below, so a number too large to read is reported
            // as a missing vertex and not as a missing number.
            if (r == ScanResult::OutOfRange || (r == ScanResult::Ok && a >= nVertices))
                return Fail(err, "roh " + Escaped(t) + " odkazuje na neexistujúci vrchol " +
                                     "(vrcholy sú číslované od 0 do " +
                                     std::to_string(nVertices - 1) + ")");
            if (r != ScanResult::Ok)
                return Fail(err, "v údaji rohu " + Quoted(t) +
                                     " chýba číslo vrcholu za označením (" + faceShape + ")");
            corner[k] = a < 0 ? 0 : a; // numbers count from 0; negative ones name the first
        }
        data.corners.insert(data.corners.end(), {corner[0], corner[1], corner[2], -1});
        // The line after a face is skipped; after the last face it may be missing.
        if (m_pos < m_text.size() && !NextLine(line, err, {"riadok za stenou"}, f + 1 < nFaces))
            return false;
    }
    return true;
}

bool AscParser::Parse(ModelData& data, LoadError& err) {
    std::int32_t nVertices, nFaces;
    if (!Counts(nVertices, nFaces, err))
        return false;
    std::string_view line;
    if (!NextLine(line, err, {"riadok pred zoznamom vrcholov"}))
        return false;

    // As many vertex lines (at least 16 characters each) and faces (at least 12) as the file
    // can hold, never what an untrusted count claims.
    const std::size_t mostVertices =
        std::min<std::size_t>(static_cast<std::size_t>(nVertices), m_text.size() / 16);
    const std::size_t mostFaces =
        std::min<std::size_t>(static_cast<std::size_t>(nFaces), m_text.size() / 12);
    ReserveHuge(data.coords, 3 * mostVertices);
    ReserveHuge(data.corners, 4 * mostFaces);
    // Stays null for small models, which is why both reading loops test it. Otherwise `data` owns
    // the object and this pointer merely borrows it.
    PreparedBlocks* prepared = nullptr;
    if (mostVertices + mostFaces >= kPrepareBlocksFrom) {
        data.prepared = std::make_unique<PreparedBlocks>(mostVertices, mostFaces);
        prepared = data.prepared.get();
    }

    float max = 0.0f;
    if (!Vertices(nVertices, prepared, data, max, err))
        return false;
    // Needs the largest coordinate, so it follows the vertices. Running it before the faces means
    // an unusable scale ends the reading without going through them.
    if (!ComputeScale(max, data.scale, err))
        return false;
    if (!NextLine(line, err, {"riadok pred zoznamom stien"}))
        return false;
    data.surface = 1;
    data.cornersPerRecord = 4;
    return Faces(nFaces, nVertices, prepared, data, err);
}

} // namespace

// Sets `end` on success and failure alike. After a success it lies behind the line following the
// last face, or at the end of the text, so the caller can tell whether anything was left unread.
bool ParseAscFixed(std::string_view text, ModelData& data, LoadError& err, std::size_t& end) {
    AscParser parser(text);
    const bool ok = parser.Parse(data, err);
    end = parser.Pos();
    return ok;
}
