// The document: opens scene files into the scene the view owns. It stores nothing.
#pragma once

#include "platform/Afx.h"
#include "scene/Scena.h"
#include "scene/SceneFile.h"

#include <cstdint>

class CVIDORDoc : public CDocument {
public:
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;

    CScena* m_pScena = nullptr; // the view's scene, not owned

    // Files of at least this many bytes load behind a progress dialog.
    static std::int64_t s_progressFromBytes;
    // How imported files are read (the up axis from the command line).
    static LoadOptions s_loadOptions;
};
