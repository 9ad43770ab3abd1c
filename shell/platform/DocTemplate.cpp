/*
 * Builds the document, frame and view on the first open and keeps them for later ones. The links
 * between the three are in place before the frame's OnCreate runs, so it can already use them.
 * Title and view are refreshed only after the document step has succeeded.
 */
#include "platform/DocTemplate.h"

#include "platform/Afx.h"

CSingleDocTemplate::CSingleDocTemplate(std::function<CDocument*()> makeDocument,
                                       std::function<CFrameWnd*()> makeFrame,
                                       std::function<CView*()> makeView)
    : m_makeDocument(std::move(makeDocument)), m_makeFrame(std::move(makeFrame)),
      m_makeView(std::move(makeView)) {}

bool CSingleDocTemplate::CreateObjects() {
    m_document.reset(m_makeDocument());
    m_frame.reset(m_makeFrame());
    CView* view = m_makeView();
    m_frame->m_pDocument = m_document.get();
    m_frame->m_pView = view;
    view->m_pDocument = m_document.get();
    m_document->AttachView(view);
    if (CWinApp* app = AfxGetApp())
        app->m_pMainWnd = m_frame.get();
    if (m_frame->OnCreate() == -1) {
        // No unique_ptr holds the view, so it is deleted by hand. With m_document null again, the
        // next open retries the whole construction.
        delete view;
        m_frame.reset();
        m_document.reset();
        if (CWinApp* app = AfxGetApp())
            app->m_pMainWnd = nullptr;
        return false;
    }
    view->Create(m_frame.get());
    return true;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const QString& path, bool) {
    if (!m_document && !CreateObjects())
        return nullptr;
    if (path.isEmpty()) {
        if (!m_document->OnNewDocument())
            return nullptr;
    } else {
        if (!m_document->OnOpenDocument(path))
            return nullptr;
        // Reached only after a successful open.
        m_document->SetPathName(path);
    }
    m_frame->UpdateFrameTitle();
    m_document->UpdateAllViews();
    return m_document.get();
}
