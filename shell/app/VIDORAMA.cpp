/*
 * Sets the program up around one global object, built before main runs and so before the toolkit
 * starts. InitInstance registers factories for the document, frame and view, and the command line
 * then decides what is opened with them. ExitInstance takes the registration back at the end.
 */
#include "app/VIDORAMA.h"

#include "app/VIDORDoc.h"
#include "frame/Images.h"
#include "frame/MainFrm.h"
#include "frame/Resource.h"
#include "load/SceneKind.h"
#include "view/VIDORView.h"

#include <QIcon>

CVIDORApp theApp;

CVIDORApp::CVIDORApp() {
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
}

bool CVIDORApp::InitInstance() {
    SetRegistryKey(QStringLiteral("Local AppWizard-Generated Applications"));
    LoadStdProfileSettings(6);
    m_openFilters = {QStringLiteral("All Files (*.*)"),
                     QStringLiteral("Scény a modely (*.dat *.asc %1)")
                         .arg(QString::fromStdString(ImportedExtensionPatterns()))};
    AddDocTemplate(new CSingleDocTemplate([] { return new CVIDORDoc; },
                                          [] { return new CMainFrame; },
                                          [] { return new CVIDORView; }));
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return false;
    // The size is settled before the window is shown, so it does not appear at one size and jump
    // to another.
    if (!RestoreWindowPlacement())
        m_pMainWnd->resize(m_pMainWnd->sizeHint());
    m_pMainWnd->show();
    m_pMainWnd->repaint();
    return true;
}

void CVIDORApp::ExitInstance() {
    m_pMainWnd = nullptr;
    AddDocTemplate(nullptr);
}

void CVIDORApp::OnAppAbout() {
    CDlgInfo about(m_pMainWnd);
    about.DoModal();
}

CDlgInfo::CDlgInfo(QWidget* parent) : CDialog(&kDlgInfo, parent) {}

QPixmap CDlgInfo::Picture(const char*) const {
    return ApplicationIcon().pixmap(32, 32);
}
