/*
 * Passes commands, and questions about their menu state, along one chain of targets, where the
 * first that returns true ends the search. It also hands a single dropped local file to the
 * application to open. Closing the window stores its placement and then ends the event loop.
 */
#include "platform/FrameWnd.h"

#include "platform/Afx.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

CFrameWnd::CFrameWnd() {
    setAcceptDrops(true);
}

namespace {

// The one local file a drag carries, or nothing.
QString DroppedFile(const QMimeData* data) {
    // Two files or a web link give an empty string, which both drag handlers take as a refusal.
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().first().isLocalFile())
        return {};
    return data->urls().first().toLocalFile();
}

} // namespace

void CFrameWnd::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CFrameWnd::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has finished, so the source program is not kept waiting.
    QTimer::singleShot(0, this, [path] {
        // The path was copied into the lambda because the drop event is gone by now. With the
        // frame as context, the call is cancelled if the frame is destroyed first.
        if (CWinApp* app = AfxGetApp())
            app->OpenDocumentFile(path);
    });
}

int CFrameWnd::OnCreate() {
    return 0;
}

void CFrameWnd::SendCommand(unsigned id) {
    if (m_pView && m_pView->OnCmdMsg(id))
        return;
    if (m_pDocument && m_pDocument->OnCmdMsg(id))
        return;
    if (OnCmdMsg(id))
        return;
    if (CWinApp* app = AfxGetApp())
        app->OnCmdMsg(id);
}

void CFrameWnd::UpdateCommandUI(unsigned id, CCmdUI& ui) {
    if (m_pView && m_pView->OnUpdateCmdUI(id, ui))
        return;
    if (m_pDocument && m_pDocument->OnUpdateCmdUI(id, ui))
        return;
    if (OnUpdateCmdUI(id, ui))
        return;
    if (CWinApp* app = AfxGetApp())
        app->OnUpdateCmdUI(id, ui);
}

void CFrameWnd::UpdateFrameTitle() {
    const QString app = AfxGetApp() ? AfxGetApp()->m_pszAppName : QStringLiteral("VIDORAMA");
    // Title "dom.dat" gives "dom.dat - VIDORAMA"; without a title the name stands alone.
    if (m_pDocument && !m_pDocument->GetTitle().isEmpty())
        setWindowTitle(m_pDocument->GetTitle() + QStringLiteral(" - ") + app);
    else
        setWindowTitle(app);
}

void CFrameWnd::closeEvent(QCloseEvent* event) {
    event->accept();
    if (CWinApp* app = AfxGetApp())
        app->SaveWindowPlacement();
    QApplication::quit();
}
