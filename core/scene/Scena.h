// The one scene: vertices, edges or faces, centre, aim point, depth-ordered faces and display
// settings, with its readers and per-frame drawing operations.
#pragma once

#include "surface/DrawingSurface.h"
#include "surface/PlainBuffer.h"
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

struct SceneLook;   // the model's own colours (look/SceneLook.h)
struct FrameCaches; // a drawing's storage kept between frames (scene/draw/FrameCaches.h)
struct FramePlan;   // how a frame is drawn (scene/draw/FramePlan.h)
// Deletes the drawing's storage where its type is whole, so the model needs none of it.
struct FrameCachesDelete {
    void operator()(FrameCaches* caches) const;
};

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
    // The plan of a frame of drawing type `type` under `transform`, from the projection and
    // depth list as they stand (ProjectAll and BuildDepthList come first): which route draws
    // it (on a surface whose outlines are lines when `outlinesAreLines`), and what has been
    // prepared for it. `reference` plans the straightforward way whatever ReferenceFrames says.
    FramePlan PlanFrame(int type, const CViewTransform& transform, bool outlinesAreLines,
                        bool reference = false);
    // Draws a planned frame; `transform` must be the one the plan was made for.
    void DrawScene(CDC* dc, const FramePlan& plan, const CViewTransform& transform);
    // Plans the frame on `dc` and draws it.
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

    // The drawing's storage for this model, made when first asked for.
    FrameCaches& Frames();
    // The vertex and face blocks, where the lists run through them in block order (every
    // model a reader installs); null otherwise (a list built by hand), with count 0.
    Vertex* VertexBlock(std::size_t& count) const;
    Face* FaceBlock(std::size_t& count) const;

    // Installs a complete model (used by the readers once a file has been read in full).
    void Adopt(Storage storage, int surface, int vertices, int edges, int faces);

    // For a scene drawn once (a rendered file): BuildDepthList gives back the pages of its
    // sorting work as soon as the order is found, where a window keeps them for the next
    // frame. They are the largest part of a frame's memory that outlives its use.
    bool m_bDrawnOnce = false;

    // The model came from another program (not a .dat or .asc scene): it opens at the start
    // view framed to its box, and its centre is the middle of that box.
    bool m_bImported = false;

    // The model's materials, textures and attributes where its file gave any; null otherwise.
    // Goes with the model.
    std::shared_ptr<const SceneLook> m_look;
    // Scene units per unit of the file the model was read from (the load's scaling).
    double m_dScale = 1.0;

private:
    Storage m_storage;
    std::unique_ptr<FrameCaches, FrameCachesDelete> m_frames;
};
