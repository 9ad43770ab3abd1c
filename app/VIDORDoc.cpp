#include "app/VIDORDoc.h"

#include "platform/MessageBox.h"
#include "scene/SceneKind.h"

bool CVIDORDoc::OnNewDocument() {
    return CDocument::OnNewDocument();
}

bool CVIDORDoc::OnOpenDocument(const QString& path) {
    if (!CDocument::OnOpenDocument(path))
        return false;
    const std::string native = path.toStdString();
    // A file the reader rejects leaves the scene as it was and is not taken as opened, so the
    // title and the recent-file list stay too.
    switch (SceneKindOfPath(native)) {
    case SceneKind::Asc:
        return m_pScena && m_pScena->LoadAsc(native.c_str());
    case SceneKind::Dat:
        return m_pScena && m_pScena->LoadDat(native.c_str());
    case SceneKind::Unknown:
        AfxMessageBox(kWrongInputFileText);
        return true;
    }
    return true;
}
