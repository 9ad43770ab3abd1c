// The framework application: profile, recent files, the template, New and Open, the
// message box and the toolkit's texts.
#pragma once

#include "platform/CmdTarget.h"
#include "platform/DocTemplate.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct CCommandLineInfo {
    enum { FileNew, FileOpen } m_nShellCommand = FileNew;
    QString m_strFileName;
};

/// The application object: profile, recent files, the document template, the commands New,
/// Open, Exit and the recent-file entries.
class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;
    virtual bool InitInstance() = 0;

    void SetRegistryKey(const QString& key);
    void LoadStdProfileSettings(int maxRecentFiles);
    void AddDocTemplate(CSingleDocTemplate* docTemplate);
    void ParseCommandLine(CCommandLineInfo& info) const;
    bool ProcessShellCommand(const CCommandLineInfo& info);

    void OnFileNew();
    void OnFileOpen();
    CDocument* OpenDocumentFile(const QString& path);

    QStringList RecentFiles() const { return m_recentFiles; }
    void AddToRecentFileList(const QString& path);

    /// The main window's size and place, kept in the profile beside the recent files.
    void SaveWindowPlacement() const;
    /// Puts the main window where it was last; false when the profile has no place for it.
    bool RestoreWindowPlacement();

    CFrameWnd* m_pMainWnd = nullptr;
    // The command line to process; empty means the process's own arguments.
    QStringList m_commandLine;
    const QString m_pszAppName = QStringLiteral("VIDORAMA");
    /// The Open dialog's filters; the first is selected.
    QStringList m_openFilters = {QStringLiteral("All Files (*.*)")};

    /// Called whenever the recent-file list changes (the frame refreshes its menu).
    std::function<void()> m_onRecentFilesChanged;

private:
    void SaveRecentFiles() const;

    QString m_registryKey;
    int m_maxRecentFiles = 0;
    QStringList m_recentFiles;
    std::unique_ptr<CSingleDocTemplate> m_template;
};

CWinApp* AfxGetApp();

/// Shows message-box text in a box titled with the application title (OK button).
void InstallWindowMessageBox();

/// The toolkit's own texts (file dialog labels and buttons, standard buttons) in Slovak, from
/// the toolkit's translations; false when they are not installed. Texts the program sets
/// itself are not touched.
bool InstallSlovakToolkitTexts();
