/*
 * Keeps the title and path and passes changes on: a new title goes to the main window through the
 * application object, a content change to the attached view.
 */
#include "platform/Document.h"

#include "platform/Afx.h"

#include "scene/MessageBox.h"

#include <QFile>
#include <QFileInfo>

bool CDocument::OnNewDocument() {
    m_strPathName.clear();
    SetTitle(QStringLiteral("Untitled"));
    return true;
}

bool CDocument::OnOpenDocument(const QString& path) {
    QFile file(path);
    // Opened only as a test: nothing is read here, and the file closes when `file` goes out of
    // scope.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(("Súbor „" + path + "“ sa nedá otvoriť.").toStdString());
        return false;
    }
    return true;
}

bool CDocument::OnSaveDocument(const QString&) {
    return false;
}

void CDocument::SetTitle(const QString& title) {
    m_strTitle = title;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd)
        app->m_pMainWnd->UpdateFrameTitle();
}

void CDocument::SetPathName(const QString& path) {
    m_strPathName = path;
    SetTitle(QFileInfo(path).fileName());
}

void CDocument::UpdateAllViews(long hint) {
    if (m_pView)
        m_pView->OnUpdate(hint);
}
