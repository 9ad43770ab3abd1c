// The 3D Studio ASCII reader by content, for the files exporters really write: any header,
// several objects, lights and cameras between them, labels with or without spaces, texture
// coordinates, material and smoothing lines, page breaks, any line ends. Every mesh with faces
// is merged into one model, each object's vertex numbers offset by the vertices before it.
#include "scene/SceneData.h"
#include "scene/readers/TextScan.h"

#include <string>

namespace {

// Reads the text line by line and sorts each line by its leading words, ignoring case: an object
// boundary, a vertex, a face, or something passed over. Vertices and faces are appended straight
// to the shared model, while counters for the current mesh track them against the numbers its
// header announced. That comparison is made when the mesh ends, which may be at a "Named object"
// line, at the next "Tri-mesh" line or at the end of the text. The vertex offset moves on at that
// moment, so a mesh has to be finished before the next header overwrites its counters.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A form feed counts as a blank, so a page break alone on a line makes that line empty, and one in
// front of "Vertex" is skipped. A line feed is absent because NextLine has already cut the text
// there.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A line being read: the text and a position in it.
class LineCursor {
public:
    explicit LineCursor(std::string_view line) : m_line(line) {}

    void SkipBlank() {
        while (m_pos < m_line.size() && IsBlank(m_line[m_pos]))
            ++m_pos;
    }
    bool AtEnd() {
        SkipBlank();
        return m_pos >= m_line.size();
    }
    // Matches `words` (lower case, single spaces) case-insensitively, any blanks between words.
    bool Words(std::string_view words) {
        SkipBlank();
        std::size_t p = m_pos;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i] == ' ') {
                if (p >= m_line.size() || !IsBlank(m_line[p]))
                    return false;
                while (p < m_line.size() && IsBlank(m_line[p]))
                    ++p;
                continue;
            }
            if (p >= m_line.size() || Lower(m_line[p]) != words[i])
                return false;
            ++p;
        }
        // Whole words only: "face" is not the start of "faces".
        if (p < m_line.size() && IsLetter(m_line[p]))
            return false;
        m_pos = p;
        return true;
    }
    // A label such as "X" followed by a colon, blanks allowed before the colon.
    bool Label(std::string_view label) {
        // Words may succeed and the colon still be missing. Going back to the start then leaves
        // the whole label in place for Token to quote in the message.
        const std::size_t start = m_pos;
        if (!Words(label)) {
            m_pos = start;
            return false;
        }
        SkipBlank();
        if (m_pos < m_line.size() && m_line[m_pos] == ':') {
            ++m_pos;
            return true;
        }
        m_pos = start;
        return false;
    }
    void SkipColon() {
        SkipBlank();
        if (m_pos < m_line.size() && m_line[m_pos] == ':')
            ++m_pos;
    }
    ScanResult Int(std::int32_t& v) {
        SkipBlank();
        // The number is read by a separate cursor over the rest of the line, whose position counts
        // from m_pos and is therefore added to it. With no number the position stays put, so the
        // caller can still name the token found there.
        TextCursor c(m_line.substr(m_pos));
        const ScanResult r = c.ReadInt(v);
        if (r != ScanResult::NoNumber)
            m_pos += c.Pos();
        return r;
    }
    ScanResult Float(float& v) {
        SkipBlank();
        TextCursor c(m_line.substr(m_pos));
        const ScanResult r = c.ReadFloat(v);
        if (r != ScanResult::NoNumber)
            m_pos += c.Pos();
        return r;
    }
    // The token at the position, for messages.
    std::string Token() {
        SkipBlank();
        std::size_t e = m_pos;
        while (e < m_line.size() && !IsBlank(m_line[e]))
            ++e;
        // Nothing but blanks is left, so the message says that the line ended instead of quoting
        // an empty token.
        if (e == m_pos)
            return "koniec riadku";
        return Quoted(m_line.substr(m_pos, e - m_pos));
    }

private:
    std::string_view m_line;
    std::size_t m_pos = 0;
};

class ContentParser {
public:
    explicit ContentParser(std::string_view text) : m_text(text) {}
    bool Parse(ModelData& data, LoadError& err, AscContentInfo& info);

private:
    bool NextLine(std::string_view& line);
    // Reports the problem at the line read last and returns false, so a caller can write `return
    // Fail(...)`. Problems that belong to another line fill `err` directly.
    bool Fail(LoadError& err, std::string detail) {
        err = {m_line, std::move(detail)};
        return false;
    }
    bool FinishMesh(ModelData& data, LoadError& err, AscContentInfo& info);
    bool VertexLine(LineCursor& c, ModelData& data, float& max, LoadError& err);
    bool FaceLine(LineCursor& c, ModelData& data, LoadError& err);
    // A "Tri-mesh" line: the mesh before it ends, a new one begins.
    bool MeshHeader(std::string_view line, ModelData& data, LoadError& err, AscContentInfo& info);

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 0;

    // The mesh being read.
    bool m_inMesh = false;
    bool m_pointSet = false;                  // "Faces: 0": its lines are passed over
    int m_meshLine = 0;                       // the line of its "Tri-mesh"
    int m_lastMeshLine = 0;                   // its last line that is not blank
    std::int32_t m_vertices = 0, m_faces = 0; // announced
    std::int32_t m_readVertices = 0, m_readFaces = 0;
    // Added to each corner number of the current mesh. It moves on in FinishMesh and stays 0
    // throughout the first mesh with faces.
    std::size_t m_base = 0; // vertices of the meshes before it
};

// Ends a line at LF, CR LF or a lone CR, and takes CR LF as one end so that line numbers stay
// right. A line end at the very end of the text adds no further empty line.
bool ContentParser::NextLine(std::string_view& line) {
    if (m_pos >= m_text.size())
        return false;
    std::size_t e = m_pos;
    while (e < m_text.size() && m_text[e] != '\n' && m_text[e] != '\r')
        ++e;
    line = m_text.substr(m_pos, e - m_pos);
    if (e < m_text.size() && m_text[e] == '\r' && e + 1 < m_text.size() && m_text[e + 1] == '\n')
        ++e;
    // After a last line without a line end this is one past the size of the text, which the >=
    // test at the top accepts as the end.
    m_pos = e + 1;
    ++m_line;
    return true;
}

// Closes the current mesh and does nothing when none is open, so it can be called at each
// boundary, even twice in a row, as at "Named object" followed by "Tri-mesh". Point sets end
// without being counted or compared.
bool ContentParser::FinishMesh(ModelData& data, LoadError& err, AscContentInfo& info) {
    if (!m_inMesh)
        return true;
    m_inMesh = false;
    if (m_pointSet)
        return true;
    // This also completes the check of the corners: FaceLine compares them with the announced
    // vertex count, and here that count is shown to equal the vertices really read.
    if (m_readVertices != m_vertices || m_readFaces != m_faces) {
        // Named at the line where the object's lists end.
        err = {m_lastMeshLine, "zoznamy objektu končia, no objekt ohlasuje (na riadku " +
                                   std::to_string(m_meshLine) + ") " + std::to_string(m_vertices) +
                                   " vrcholov a " + std::to_string(m_faces) +
                                   " stien, ale jeho zoznamy majú " +
                                   std::to_string(m_readVertices) + " vrcholov a " +
                                   std::to_string(m_readFaces) + " stien"};
        return false;
    }
    // Three coordinates make one vertex: after meshes of 8 and 4 vertices there are 36
    // coordinates, and the next mesh starts at 12.
    m_base = data.coords.size() / 3;
    ++info.meshes;
    return true;
}

bool ContentParser::VertexLine(LineCursor& c, ModelData& data, float& max, LoadError& err) {
    if (!m_inMesh)
        return Fail(err, "riadok vrcholu mimo objektu Tri-mesh");
    if (m_pointSet)
        return true;
    // The number written in the file serves messages only. A vertex gets its place from the order
    // of the lines.
    std::int32_t index;
    if (c.Int(index) != ScanResult::Ok)
        return Fail(err, "za slovom Vertex chýba číslo vrcholu, je tam " + c.Token());
    c.SkipColon();
    // Checked before anything is stored, so a mesh cannot add more vertices than it announced.
    if (m_readVertices >= m_vertices)
        return Fail(err, "objekt ohlasuje len " + std::to_string(m_vertices) + " vrcholov");
    static const char* const kLabels[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) {
        if (!c.Label(kLabels[a]))
            return Fail(err, std::string("očakáva sa súradnica ") + "XYZ"[a] + ": vrcholu " +
                                 std::to_string(index) + ", je tam " + c.Token());
        float v;
        // Taken before the number is read, because Float moves past the text that the message has
        // to quote.
        const std::string token = c.Token();
        if (c.Float(v) != ScanResult::Ok || !std::isfinite(v))
            return Fail(err, std::string("súradnica ") + "XYZ"[a] + " vrcholu " +
                                 std::to_string(index) + " nie je konečné reálne číslo: " + token);
        data.coords.push_back(v);
        TrackMax(max, v);
    }
    ++m_readVertices;
    return true;
}

bool ContentParser::FaceLine(LineCursor& c, ModelData& data, LoadError& err) {
    if (!m_inMesh)
        return Fail(err, "riadok steny mimo objektu Tri-mesh");
    if (m_pointSet)
        return true;
    std::int32_t index;
    if (c.Int(index) != ScanResult::Ok)
        return Fail(err, "za slovom Face chýba číslo steny, je tam " + c.Token());
    c.SkipColon();
    if (m_readFaces >= m_faces)
        return Fail(err, "objekt ohlasuje len " + std::to_string(m_faces) + " stien");
    static const char* const kLabels[3] = {"a", "b", "c"};
    int corner[3];
    for (int k = 0; k < 3; ++k) {
        if (!c.Label(kLabels[k]))
            return Fail(err, std::string("očakáva sa roh ") + "ABC"[k] + ": steny " +
                                 std::to_string(index) + ", je tam " + c.Token());
        const std::string token = c.Token();
        std::int32_t v;
        const ScanResult r = c.Int(v);
        if (r == ScanResult::NoNumber)
            return Fail(err, std::string("roh ") + "ABC"[k] + " steny " + std::to_string(index) +
                                 " nie je celé číslo: " + token);
        // Corners count from 0 within their own object. The test uses the announced count, not the
        // vertices read so far, so a face list may also come before its vertex list.
        if (r == ScanResult::OutOfRange || v < 0 || v >= m_vertices)
            return Fail(err, std::string("roh ") + "ABC"[k] + " steny " + std::to_string(index) +
                                 " " + token + " odkazuje mimo vrcholov objektu (0 až " +
                                 std::to_string(m_vertices - 1) + ")");
        // With 8 vertices in earlier meshes, corner 3 of this object becomes 11 in the merged
        // model.
        corner[k] = static_cast<int>(m_base) + v;
    }
    // Records have four places, and -1 marks the fourth corner as absent.
    data.corners.insert(data.corners.end(), {corner[0], corner[1], corner[2], -1});
    ++m_readFaces;
    return true;
}

bool ContentParser::MeshHeader(std::string_view line, ModelData& data, LoadError& err,
                               AscContentInfo& info) {
    m_lastMeshLine = m_line - 1;
    // Must come before the fields below are set, since it compares the previous mesh with its own
    // announced counts.
    if (!FinishMesh(data, err, info))
        return false;
    info.sawTriMesh = true;
    // "Tri-mesh, Vertices: N  Faces: M", perhaps with further fields after M.
    std::string lower(line);
    for (char& ch : lower)
        ch = Lower(ch);
    // Finds a label anywhere in the header and reads the number after it; a missing label or an
    // unreadable number gives -1. The search runs in the lower-case copy and the reading in the
    // original line, which works because both have the same length. In "Tri-mesh, Vertices: 8
    // Faces: 12" it yields 8 and 12.
    const auto countAfter = [&](std::string_view label) {
        const std::size_t at = lower.find(label);
        std::int32_t n = -1;
        if (at == std::string::npos)
            return n;
        LineCursor after(line.substr(at + label.size()));
        after.SkipColon();
        if (after.Int(n) != ScanResult::Ok)
            n = -1;
        return n;
    };
    const std::int32_t v = countAfter("vertices"), m = countAfter("faces");
    if (v < 0 || m < 0)
        return Fail(err, "hlavička siete nemá tvar „Tri-mesh, Vertices: 8 Faces: 12“");
    m_inMesh = true;
    m_pointSet = m == 0;
    // Until a further line is read, the header is also the mesh's last line, so an object cut off
    // right here is reported at its header.
    m_meshLine = m_lastMeshLine = m_line;
    m_vertices = v;
    m_faces = m;
    m_readVertices = m_readFaces = 0;
    if (!m_pointSet && v == 0)
        return Fail(err, "sieť so stenami nemá žiadne vrcholy");
    return true;
}

bool ContentParser::Parse(ModelData& data, LoadError& err, AscContentInfo& info) {
    data.surface = 1;
    data.cornersPerRecord = 4;
    // Shared by all meshes, so that the merged model gets a single scale.
    float max = 0.0f;
    std::string_view line;
    while (NextLine(line)) {
        // True on every 8192nd line, which keeps progress reports rare.
        if ((m_line & 8191) == 0)
            ReportLoadProgress(m_pos);
        LineCursor c(line);
        if (c.AtEnd())
            continue;
        if (m_inMesh)
            m_lastMeshLine = m_line;
        if (c.Words("named object")) {
            m_lastMeshLine = m_line - 1;
            if (!FinishMesh(data, err, info))
                return false;
            continue;
        }
        if (c.Words("tri-mesh")) {
            if (!MeshHeader(line, data, err, info))
                return false;
            continue;
        }
        // Has to be tested before "vertex" and "face", which would match these headings too and
        // then fail for lack of a number.
        if (c.Words("vertex list") || c.Words("face list"))
            continue;
        {
            // After the match this cursor stands just behind the word, where VertexLine expects
            // the vertex number.
            LineCursor v(line);
            if (v.Words("vertex")) {
                if (!VertexLine(v, data, max, err))
                    return false;
                continue;
            }
        }
        {
            LineCursor f(line);
            if (f.Words("face")) {
                if (!FaceLine(f, data, err))
                    return false;
                continue;
            }
        }
        // Everything else (headers, lights, cameras, materials, smoothing groups, page
        // breaks, mapping flags) carries nothing the scene uses.
    }
    if (!FinishMesh(data, err, info))
        return false;
    if (info.meshes == 0) {
        info.notAMesh = true;
        err = {
            0,
            "nie je to sieť 3D Studio ASCII: súbor neobsahuje žiadny objekt Tri-mesh so stenami"};
        return false;
    }
    return ComputeScale(max, data.scale, err);
}

} // namespace

// A parser holds the state of one pass over one text, so each call makes a new one. After a
// failure `data` may already hold the vertices and faces read up to that point.
bool ParseAscContent(std::string_view text, ModelData& data, LoadError& err, AscContentInfo& info) {
    return ContentParser(text).Parse(data, err, info);
}
