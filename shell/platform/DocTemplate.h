// The single-document template: one document, one frame, one view, made together.
#pragma once

#include "platform/Document.h"
#include "platform/FrameWnd.h"
#include "platform/View.h"

#include <QString>

#include <functional>
#include <memory>

/// One document, one frame, one view, made together.
class CSingleDocTemplate {
public:
    CSingleDocTemplate(std::function<CDocument*()> makeDocument,
                       std::function<CFrameWnd*()> makeFrame, std::function<CView*()> makeView);
    /// With an empty path, a new document; otherwise opens the file. Makes the document,
    /// frame and view the first time. Null when the frame cannot be made or the file opened.
    CDocument* OpenDocumentFile(const QString& path, bool makeVisible = true);
    CFrameWnd* Frame() const { return m_frame.get(); }
    CDocument* Document() const { return m_document.get(); }

private:
    bool CreateObjects();

    std::function<CDocument*()> m_makeDocument;
    std::function<CFrameWnd*()> m_makeFrame;
    std::function<CView*()> m_makeView;
    std::unique_ptr<CDocument> m_document;
    std::unique_ptr<CFrameWnd> m_frame;
};
