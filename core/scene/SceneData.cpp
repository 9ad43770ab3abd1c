// Scale, normals, centre: what happens to every model once a reader has read it.
#include "scene/SceneData.h"
#include "scene/LoadProgress.h"
#include "scene/ShareOut.h"
#include "surface/HugePages.h"

#include "transform/Numeric.h"

#include <chrono>
#include <memory>
#include <new>

// A line of 0 means the error belongs to no single line, as with those from ComputeScale, and the
// message then names only the file.
std::string Describe(const char* path, const LoadError& e) {
    std::string msg = "Chyba v súbore „";
    msg += path;
    msg += "“";
    if (e.line > 0)
        msg += " na riadku " + std::to_string(e.line);
    msg += ": " + e.detail + ".";
    return msg;
}

// Copies printable ASCII and multi-byte UTF-8 sequences as they are and writes other bytes as
// hexadecimal escapes, so a control byte from a file cannot upset the message. `most` counts
// characters and escapes, not bytes.
std::string Escaped(std::string_view bytes, std::size_t most) {
    std::string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < bytes.size(); ++shown) {
        // Tested only while bytes remain, so a text of exactly `most` characters gets no ellipsis.
        if (shown == most) {
            out += "…";
            break;
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        std::size_t n = c >= 0x20 && c < 0x7F    ? 1
                        : c >= 0xC2 && c <= 0xDF ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        if (n > 1) {
            // A sequence cut off by the end of the text is refused before its missing bytes are
            // read; n = 0 also skips the loop below.
            if (i + n > bytes.size())
                n = 0;
            for (std::size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                    n = 0;
        }
        if (n == 0) {
            static const char kHex[] = "0123456789ABCDEF";
            // Only the lead byte is used up, so the byte after it is tried as a new start; a line
            // feed comes out as \x0A.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
            continue;
        }
        out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

std::string Quoted(std::string_view bytes, std::size_t most) {
    return "„" + Escaped(bytes, most) + "“";
}

bool ComputeScale(float max, float& scale, LoadError& err) {
    if (max == 0.0f) {
        err = {0, "všetky súradnice vrcholov sú nulové, mierku scény nemožno určiť"};
        return false;
    }
    // Maps `max` to 1000 scene units: a max of 250 gives a scale of 4.
    scale = StoreF(1000.0 / static_cast<double>(max));
    // A tiny max takes the quotient past the range of float: 1e-37 would need a scale of 1e40. A
    // max that is not a number is caught here too.
    if (!std::isfinite(scale)) {
        err = {0, "súradnice vrcholov sú príliš malé, mierku scény nemožno určiť"};
        return false;
    }
    return true;
}

// Starting from a zeroed record matters because Install's blocks are allocated uninitialised; the
// assignment there gives every field a value, and the link is set afterwards.
Vertex MakeVertex(const float* c, float scale) {
    Vertex v{};
    v.x = TruncToInt(static_cast<double>(c[0]) * scale);
    v.y = TruncToInt(static_cast<double>(c[1]) * scale);
    v.z = TruncToInt(static_cast<double>(c[2]) * scale);
    return v;
}

// Integer cross product (b - a) x (c - a).
void Cross(const Vertex& a, const Vertex& b, const Vertex& c, int n[3]) {
    // With coordinates within 1000 of zero, an edge spans at most 2000 on an axis and a component
    // of the product stays within 8,000,000, which an int holds and a float represents exactly.
    const int e1x = WrapSub(b.x, a.x), e1y = WrapSub(b.y, a.y), e1z = WrapSub(b.z, a.z);
    const int e2x = WrapSub(c.x, a.x), e2y = WrapSub(c.y, a.y), e2z = WrapSub(c.z, a.z);
    n[0] = WrapSub(WrapMul(e1y, e2z), WrapMul(e1z, e2y));
    n[1] = WrapSub(WrapMul(e1z, e2x), WrapMul(e1x, e2z));
    n[2] = WrapSub(WrapMul(e1x, e2y), WrapMul(e1y, e2x));
}

// Unit normal from the first three corners. When they lie on one line the length is zero and
// the division has no value; a quadrilateral then takes the normal of its corners 0, 2, 3
// (the same side for a planar convex face), and a degenerate triangle gets the zero normal,
// which the shaded drawing treats as seen edge-on.
void ComputeNormal(Face& f) {
    int n[3];
    Cross(*f.pV0, *f.pV1, *f.pV2, n);
    if (n[0] == 0 && n[1] == 0 && n[2] == 0 && f.pV3)
        Cross(*f.pV0, *f.pV2, *f.pV3, n);
    const float nx = static_cast<float>(n[0]), ny = static_cast<float>(n[1]),
                nz = static_cast<float>(n[2]);
    const float len = StoreF(std::sqrt(static_cast<double>(nx) * nx + static_cast<double>(ny) * ny +
                                       static_cast<double>(nz) * nz));
    if (len == 0.0f) {
        f.nx = f.ny = f.nz = 0.0f;
        return;
    }
    f.nx = StoreF(static_cast<double>(nx) / len);
    f.ny = StoreF(static_cast<double>(ny) / len);
    f.nz = StoreF(static_cast<double>(nz) / len);
}

// Reserves room for the given counts and starts a thread that touches the pages ahead of
// m_reached, so the page faults are not left to whoever fills the blocks. If memory runs out, both
// blocks stay null and no thread starts; Take then refuses and Install allocates for itself.
PreparedBlocks::PreparedBlocks(std::size_t vertices, std::size_t faces) {
    try {
        m_vertices = std::make_unique_for_overwrite<Vertex[]>(vertices);
        m_faces = std::make_unique_for_overwrite<Face[]>(faces);
    } catch (const std::bad_alloc&) {
        m_vertices.reset();
        m_faces.reset();
        return;
    }
    m_room[0] = vertices;
    m_room[1] = faces;
    AdviseHugePages(m_vertices.get(), vertices * sizeof(Vertex));
    AdviseHugePages(m_faces.get(), faces * sizeof(Face));
    m_helper = std::thread([this] {
        constexpr std::size_t kPage = 4096, kAhead = 4096; // bytes; records
        char* const blocks[2] = {reinterpret_cast<char*>(m_vertices.get()),
                                 reinterpret_cast<char*>(m_faces.get())};
        const std::size_t sizes[2] = {sizeof(Vertex), sizeof(Face)};
        std::size_t touched[2] = {0, 0}; // bytes from the start of each block
        while (!m_stop.load(std::memory_order_relaxed)) {
            bool moved = false;
            for (int b = 0; b < 2; ++b) {
                // Stays 4096 records ahead of the count reached but never goes past the room, so
                // no write lands outside a block.
                const std::size_t records =
                    std::min(m_reached[b].load(std::memory_order_relaxed) + kAhead, m_room[b]);
                const std::size_t upTo = records * sizes[b];
                for (; touched[b] < upTo; touched[b] += kPage) {
                    // This write would damage a finished record, so nothing may be stored in the
                    // blocks until Stop has joined the thread.
                    blocks[b][touched[b]] = 0;
                    moved = true;
                }
            }
            if (!moved)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

PreparedBlocks::~PreparedBlocks() {
    Stop();
}

// May be called repeatedly, as Take and then the destructor do: a thread already joined, or never
// started, is not joinable.
void PreparedBlocks::Stop() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_helper.joinable())
        m_helper.join();
}

// The thread is stopped first because it writes through raw pointers to the blocks handed over
// here. On refusal `storage` is left as it was; after a success the blocks are gone, so a second
// call returns false.
bool PreparedBlocks::Take(std::size_t vertices, std::size_t faces, CScena::Storage& storage) {
    Stop();
    if (!m_vertices || vertices > m_room[0] || faces > m_room[1])
        return false;
    storage.vertices = std::move(m_vertices);
    storage.faces = std::move(m_faces);
    return true;
}

// Builds the linked records in local storage and hands them to the scene only at the end, so a
// cancelled load leaves the scene as it was. Corners hold two vertex indices per record for edges
// and four for faces.
void Install(CScena& scene, ModelData& data) {
    const std::size_t nVertices = data.coords.size() / 3;
    const std::size_t nRecords =
        data.corners.size() / static_cast<std::size_t>(data.cornersPerRecord);
    CScena::Storage storage;
    // The blocks the reader prepared, or new ones.
    const bool prepared =
        data.surface != 0 && data.prepared && data.prepared->Take(nVertices, nRecords, storage);
    // Dropped before new blocks are allocated, so prepared blocks that were too small do not take
    // up memory beside them.
    data.prepared.reset();
    if (!prepared) {
        storage.vertices = std::make_unique_for_overwrite<Vertex[]>(nVertices);
        AdviseHugePages(storage.vertices.get(), nVertices * sizeof(Vertex));
    }
    Vertex* const vs = storage.vertices.get();
    // Records of a large model are written on two threads, half each. Both stop early when the
    // load is cancelled, and the report after them ends it before the scene is touched.
    constexpr std::size_t kParallelFrom = 65536;
    // Vertices and records count alike: after 5 million vertices of a model with 10 million faces
    // the stage is a third done, and the bar stands at 0.60.
    BeginLoadStage(LoadStage::Installing, nVertices + nRecords);
    const std::atomic<bool>* const cancel = LoadCancelFlag();
    const auto stopped = [cancel](std::size_t i) {
        // The flag is read only at every 65,536th index, which keeps the check cheap inside the
        // loops.
        return (i & 0xFFFF) == 0 && cancel && cancel->load(std::memory_order_relaxed);
    };
    SplitInHalves(nVertices, kParallelFrom, [&](std::uint32_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (stopped(i))
                return;
            vs[i] = MakeVertex(&data.coords[3 * i], data.scale);
            // The link may point into the other thread's half; only the address is taken, so that
            // record need not be written yet.
            vs[i].pNext = i + 1 < nVertices ? &vs[i + 1] : nullptr;
        }
    });
    // Throws if the load was cancelled, so the steps below never read vertices that a stopped loop
    // left unwritten.
    ReportStageProgress(nVertices);
    const int* c = data.corners.data();
    if (data.surface == 0) {
        storage.edges = std::make_unique_for_overwrite<Edge[]>(nRecords);
        AdviseHugePages(storage.edges.get(), nRecords * sizeof(Edge));
        Edge* const es = storage.edges.get();
        SplitInHalves(nRecords, kParallelFrom,
                      [&](std::uint32_t, std::size_t from, std::size_t to) {
                          for (std::size_t i = from; i < to && !stopped(i); ++i)
                              es[i] = Edge{&vs[c[2 * i]], &vs[c[2 * i + 1]],
                                           i + 1 < nRecords ? &es[i + 1] : nullptr};
                      });
    } else {
        if (!prepared) {
            storage.faces = std::make_unique_for_overwrite<Face[]>(nRecords);
            AdviseHugePages(storage.faces.get(), nRecords * sizeof(Face));
        }
        Face* const fs = storage.faces.get();
        SplitInHalves(nRecords, kParallelFrom,
                      [&](std::uint32_t, std::size_t from, std::size_t to) {
                          for (std::size_t i = from; i < to && !stopped(i); ++i) {
                              const int* corner = c + 4 * i;
                              Face& f = fs[i];
                              f.pV0 = &vs[corner[0]];
                              f.pV1 = &vs[corner[1]];
                              f.pV2 = &vs[corner[2]];
                              // A negative fourth index marks a triangle. The indices are not
                              // checked here, so the reader must have kept the others below
                              // nVertices.
                              f.pV3 = corner[3] >= 0 ? &vs[corner[3]] : nullptr;
                              f.pNext = i + 1 < nRecords ? &fs[i + 1] : nullptr;
                              // Reads the corners' coordinates, which may come from either half,
                              // so the vertices must be finished before this loop starts.
                              ComputeNormal(f);
                          }
                      });
    }
    // The last point where a cancel can end the load; after it the old model is replaced.
    ReportStageProgress(nVertices + nRecords);
    const int surface = data.surface;
    scene.Adopt(std::move(storage), surface, static_cast<int>(nVertices),
                surface == 0 ? static_cast<int>(nRecords) : 0,
                surface == 0 ? 0 : static_cast<int>(nRecords));
    // Set after Adopt, which clears the look and resets the scale to 1.
    scene.m_look = std::move(data.look);
    scene.m_dScale = data.scale;
    // Needs the adopted list and count; the aim point then starts at the new centre.
    scene.ComputeCenter();
    scene.m_aim = scene.m_center;
}

// ---------------------------------------------------------------------------------------
// Native .dat files
