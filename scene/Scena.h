// The one scene: vertices, edges or faces, centre, aim point, depth-ordered faces and display
// settings, with its readers and per-frame drawing operations.
#pragma once

#include "platform/DrawingSurface.h"
#include "platform/PlainBuffer.h"
#include "transform/ViewTransform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct Vertex {
    int x, y, z;   // model units, within +-1000 after a load
    int sx, sy;    // screen pixels from the last ProjectAll
    bool bInFront; // in front of the camera at the last ProjectAll
    Vertex* pNext;
};

struct Edge {
    Vertex* pV0;
    Vertex* pV1;
    Edge* pNext;
};

struct Face {
    Vertex* pV0;
    Vertex* pV1;
    Vertex* pV2;
    Vertex* pV3; // null for a triangle
    Face* pNext;
    float nx, ny, nz; // unit normal from the first three corners
};

inline bool AnyCornerInFront(const Face& f) {
    return f.pV0->bInFront || f.pV1->bInFront || f.pV2->bInFront || (f.pV3 && f.pV3->bInFront);
}

// Asks for a face's corner records, which lie scattered, a few faces before they are read.
inline void PrefetchCorners(const Face& f) {
    __builtin_prefetch(f.pV0);
    __builtin_prefetch(f.pV1);
    __builtin_prefetch(f.pV2);
}

struct DepthEntry {
    float fDistance; // eye to face centre, model units
    Face* pFace;
    int nShade; // 55..255
    DepthEntry* pNext;
};

// The middle of the scene's vertex box, truncated toward zero; the origin for an empty scene.
class CScena;
Vertex BoxMiddle(const CScena& scene);

enum LightKind : int {
    LK_CAMERA = 0,
    LK_FROM_PLUS_X = 1,
    LK_FROM_MINUS_X = 2,
    LK_FROM_PLUS_Y = 3,
    LK_FROM_MINUS_Y = 4,
    LK_FROM_PLUS_Z = 5,
    LK_FROM_MINUS_Z = 6,
};

enum ObjectColour : int { OC_GREY = 0, OC_GREEN = 1, OC_RED = 2, OC_BLUE = 3 };

enum DrawingType : int { DT_EDGES = 0, DT_OUTLINES = 1, DT_FILLED = 2 };

class CurveCache;
struct PanoramaFrame;

class CScena {
public:
    CScena();
    virtual ~CScena();
    CScena(const CScena&) = delete;
    CScena& operator=(const CScena&) = delete;

    // The vertex at 1-based position n; n below 1 gives the first, past the end none.
    Vertex* GetVertex(int n) const;
    void Clear();
    void ComputeCenter();
    // The smallest and largest vertex coordinates; false for a scene without vertices.
    bool Bounds(int lo[3], int hi[3]) const;

    // Readers. A file that cannot be opened or is malformed is reported through the message
    // box and leaves the scene exactly as it was; the result says whether the scene was
    // replaced. Display settings are never touched.
    bool LoadDat(const char* path);
    bool LoadAsc(const char* path);

    void ProjectAll(const CViewTransform& transform);
    // With `nextDrawing`, the transform the next DrawScene of the faces draws under (and the
    // vertices were last projected under), the sides of the list's faces are listed and
    // subdivided for that drawing while the list is put in order, on the processor the
    // ordering leaves free.
    void BuildDepthList(int eyeX, int eyeY, int eyeZ, const CViewTransform* nextDrawing = nullptr);
    void DrawScene(CDC* dc, int type, const CViewTransform& transform);
    // The same drawing with every curve subdivided through its own chain, one face or edge at
    // a time: the reference the faster DrawScene is checked against.
    void DrawSceneByChains(CDC* dc, int type, const CViewTransform& transform);

    int m_bSurface;
    int m_nVertices;
    int m_nEdges;
    int m_nFaces;
    Vertex* m_pVertices;
    Edge* m_pEdges;
    Face* m_pFaces;
    DepthEntry* m_pDepthList;
    Vertex m_center;
    Vertex m_aim;
    int m_nLight;
    int m_nColour;
    int m_nBackground;

    // Records live in contiguous blocks owned here; the lists above link through them.
    struct Storage {
        std::unique_ptr<Vertex[]> vertices;
        std::unique_ptr<Edge[]> edges;
        std::unique_ptr<Face[]> faces;
    };
    // Takes over the model of `other` (vertices, edges or faces, model kind, centre and aim
    // point), leaving `other` empty; the display settings stay this scene's.
    void TakeModelFrom(CScena& other);

    // Builds the table of the sides faces share (or of the edges), which the first curved
    // frame would otherwise build: a loader calls it on its own thread so that the first
    // frame after a large load is as quick as the next. Kept by TakeModelFrom.
    void PrepareSides();
    bool SidesPrepared() const;

    // Installs a complete model (used by the readers once a file has been read in full).
    void Adopt(Storage storage, int surface, int vertices, int edges, int faces);

    // For a scene drawn once (a rendered file): BuildDepthList gives back the pages of its
    // sorting work as soon as the order is found, where a window keeps them for the next
    // frame. They are the largest part of a frame's memory that outlives its use.
    bool m_bDrawnOnce = false;

    // The model came from another program (not a .dat or .asc scene): it opens at the start
    // view framed to its box, and its centre is the middle of that box.
    bool m_bImported = false;

private:
    void DrawSceneImpl(CDC* dc, int type, const CViewTransform& transform, bool shareSides);

    Storage m_storage;
    // Reused by every BuildDepthList; only the entries written are ever touched.
    PlainBuffer<DepthEntry> m_depthPool;
    // The last depth list as indices into the pool, in list order (the first
    // m_depthOrderCount values), while the list still starts at m_depthOrderHead: drawing
    // walks it in this form, asking for entries ahead, where following the links would wait
    // for each scattered entry in turn.
    std::vector<std::uint32_t> m_depthOrder;
    const DepthEntry* m_depthOrderHead = nullptr;
    std::size_t m_depthOrderCount = 0;
    PlainBuffer<std::uint32_t> m_depthPlaces; // per pool entry, its place in m_depthOrder
    bool m_everyVertexInFront = false;        // at the last ProjectAll, of the current model
    // The sides of the last depth list's faces are subdivided for the next DrawScene, which takes
    // them (and clears this) when it draws those faces filled.
    bool m_sidesReady = false;
    std::unique_ptr<CurveCache> m_curves; // sides of the current model, built when first needed
    std::unique_ptr<PanoramaFrame> m_panorama; // kept from one panorama frame to the next
    std::vector<COLORREF> m_gatheredColours;   // fill colours of the faces a frame draws, in order
    std::vector<const Face*> m_listedFaces;    // the faces in list order, for outline frames
    PlainBuffer<std::uint8_t> m_gatheredInFront; // whether each gathered face is drawn
};
