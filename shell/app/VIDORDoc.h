// The document: opens scene files into the scene the view owns. It stores nothing.
#pragma once

#include "import/ImportedMesh.h"
#include "load/SceneFile.h"
#include "platform/Afx.h"
#include "scene/Scena.h"

#include <cstdint>

class CVIDORDoc : public CDocument {
public:
    CVIDORDoc();
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    // The title of a model from another program also says what was read.
    void SetPathName(const QString& path) override;

    CScena* m_pScena = nullptr; // the view's scene, not owned

    // Files of at least this many bytes load behind a progress dialog.
    static std::int64_t s_progressFromBytes;
    // How imported files are read (the up axis from the command line).
    static LoadOptions s_loadOptions;

    // What the last open read, when it was a model from another program.
    bool m_bModelInfo = false;
    SceneInfo m_modelInfo;

private:
    // Opens the shown model again with `up` as its up axis.
    void ReopenWithUp(char up);
    char m_nextUp = 0; // the up axis the next open uses instead of the command line's
};

// "glTF 2.0, steny: 12, vrcholy: 8": the format and size of a model, for the title.
QString DescribeModelBriefly(const SceneInfo& info);
