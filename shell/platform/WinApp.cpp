/*
 * Holds the application object and turns requests to open something into calls on its document
 * template. The command line, the Open dialog and the recent-file entries share OpenDocumentFile,
 * which records a path only after it has opened, while a new document goes straight to the
 * template. Recent files and window placement are kept in QSettings under the registry key and
 * application name, so SetRegistryKey has to come before they are loaded or saved.
 */
#include "platform/WinApp.h"

#include "platform/Afx.h"

#include "scene/MessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>

#include <cstring>

namespace {
CWinApp* g_pApp = nullptr;
} // namespace

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWinApp::CWinApp() {
    // Set first, so that AfxGetApp already works while a derived class is being constructed.
    g_pApp = this;
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_APP_EXIT, [this] {
        if (m_pMainWnd)
            m_pMainWnd->close();
        else
            QApplication::quit();
    });
    // All 16 commands are registered however short the list is, and the index is checked when one
    // runs: with three files, entries 3 to 15 do nothing. The command ids must be consecutive.
    for (unsigned i = 0; i < 16; ++i)
        OnCommand(ID_FILE_MRU_FILE1 + i, [this, i] {
            if (static_cast<int>(i) >= m_recentFiles.size())
                return;
            // A copy, because both removing the entry and opening the file change the list.
            const QString path = m_recentFiles[static_cast<int>(i)];
            if (!QFileInfo(path).isFile()) {
                // The file is gone: say so and take it off the list.
                AfxMessageBox(("Súbor „" + path + "“ sa nedá otvoriť.").toStdString());
                m_recentFiles.removeAt(static_cast<int>(i));
                SaveRecentFiles();
                if (m_onRecentFilesChanged)
                    m_onRecentFilesChanged();
                return;
            }
            OpenDocumentFile(path);
        });
}

CWinApp::~CWinApp() {
    // Destroys the document and frame while AfxGetApp still returns this object and its other
    // members are alive.
    m_template.reset();
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::SetRegistryKey(const QString& key) {
    m_registryKey = key;
}

void CWinApp::LoadStdProfileSettings(int maxRecentFiles) {
    m_maxRecentFiles = maxRecentFiles;
    QSettings settings(m_registryKey, m_pszAppName);
    settings.beginGroup(QStringLiteral("Recent File List"));
    m_recentFiles.clear();
    // Keys count from 1, the list from 0. Gaps close up: File1 and File3 alone become entries 0
    // and 1.
    for (int i = 1; i <= maxRecentFiles; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty())
            m_recentFiles.append(path);
    }
}

void CWinApp::SaveRecentFiles() const {
    QSettings settings(m_registryKey, m_pszAppName);
    settings.beginGroup(QStringLiteral("Recent File List"));
    // Runs to the maximum to clear what a longer list left behind: with 2 files and a maximum of
    // 4, File3 and File4 are removed.
    for (int i = 1; i <= m_maxRecentFiles; ++i) {
        if (i <= m_recentFiles.size())
            settings.setValue(QStringLiteral("File%1").arg(i), m_recentFiles[i - 1]);
        else
            settings.remove(QStringLiteral("File%1").arg(i));
    }
}

void CWinApp::AddToRecentFileList(const QString& path) {
    if (m_maxRecentFiles <= 0)
        return;
    // A relative path would point elsewhere once the working directory changed. Removing before
    // prepending moves a known file to the front instead of listing it twice.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_recentFiles.removeAll(absolute);
    m_recentFiles.prepend(absolute);
    while (m_recentFiles.size() > m_maxRecentFiles)
        m_recentFiles.removeLast();
    SaveRecentFiles();
    if (m_onRecentFilesChanged)
        m_onRecentFilesChanged();
}

void CWinApp::SaveWindowPlacement() const {
    // A full-screen window keeps the place it had before, to come back to.
    if (!m_pMainWnd || m_registryKey.isEmpty() || m_pMainWnd->isFullScreen())
        return;
    QSettings settings(m_registryKey, m_pszAppName);
    settings.setValue(QStringLiteral("Settings/WindowPlacement"), m_pMainWnd->saveGeometry());
}

bool CWinApp::RestoreWindowPlacement() {
    if (!m_pMainWnd || m_registryKey.isEmpty())
        return false;
    QSettings settings(m_registryKey, m_pszAppName);
    const QByteArray placement =
        settings.value(QStringLiteral("Settings/WindowPlacement")).toByteArray();
    return !placement.isEmpty() && m_pMainWnd->restoreGeometry(placement);
}

void CWinApp::AddDocTemplate(CSingleDocTemplate* docTemplate) {
    // Takes ownership; an earlier template is destroyed together with its document and frame.
    m_template.reset(docTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
    const QStringList args =
        m_commandLine.isEmpty() ? QCoreApplication::arguments() : m_commandLine;
    // Argument 0 is the program. Switches are skipped, a lone "-" counts as a name, and the first
    // name wins: "-x a.dat b.dat" opens a.dat. Without a name, `info` stays as the caller set it.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1Char('-')) && args[i].size() > 1)
            continue;
        info.m_nShellCommand = CCommandLineInfo::FileOpen;
        info.m_strFileName = args[i];
        return;
    }
}

bool CWinApp::ProcessShellCommand(const CCommandLineInfo& info) {
    if (!m_template)
        return false;
    if (info.m_nShellCommand == CCommandLineInfo::FileOpen)
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    return m_template->OpenDocumentFile(QString()) != nullptr;
}

void CWinApp::OnFileNew() {
    if (m_template)
        m_template->OpenDocumentFile(QString());
}

void CWinApp::OnFileOpen() {
    QFileDialog dialog(m_pMainWnd, QStringLiteral("Open"));
    // The model lookup below needs Qt's own dialog, since a native one has no Qt file model to
    // find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(m_openFilters);
    // value(0) gives an empty string for an empty filter list, where indexing would be out of
    // range.
    dialog.selectNameFilter(m_openFilters.value(0));
    // "*.*" means every file where the filter comes from; here it would hide names without a dot.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        model->setNameFilters({QStringLiteral("*")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        OpenDocumentFile(dialog.selectedFiles().first());
}

CDocument* CWinApp::OpenDocumentFile(const QString& path) {
    if (!m_template)
        return nullptr;
    CDocument* doc = m_template->OpenDocumentFile(path);
    if (doc)
        AddToRecentFileList(path);
    return doc;
}

void InstallWindowMessageBox() {
    SetMessageHandler([](const std::string& text) {
        // The active window may be a dialog, and the box has to open above it. With no active
        // window the main window serves, or no parent at all during startup.
        QWidget* parent = QApplication::activeWindow();
        if (!parent && AfxGetApp())
            parent = AfxGetApp()->m_pMainWnd;
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("VIDORAMA"),
                        QString::fromStdString(text), QMessageBox::Ok, parent);
        box.exec();
    });
}

namespace {

// The few toolkit texts a user meets here that the toolkit's Slovak translation leaves out.
class MissingSlovakTexts : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        static const struct {
            const char* context;
            const char* source;
            const char* text;
        } kTexts[] = {
            {"QPlatformTheme", "Cancel", "Zrušiť"},
            {"QPlatformTheme", "&Yes", "Án&o"},
            {"QPlatformTheme", "&No", "&Nie"},
            {"QPlatformTheme", "Close", "Zavrieť"},
            {"QAbstractFileIconProvider", "Folder", "Priečinok"},
            {"QAbstractFileIconProvider", "Drive", "Jednotka"},
            {"QAbstractFileIconProvider", "File", "Súbor"},
        };
        for (const auto& t : kTexts)
            if (std::strcmp(context, t.context) == 0 && std::strcmp(source, t.source) == 0)
                return QString::fromUtf8(t.text);
        // A null string makes Qt go on to the next translator.
        return {};
    }
    // The base class counts as empty without a loaded file, and Qt announces no language change
    // for an empty translator.
    bool isEmpty() const override { return false; }
};

} // namespace

bool InstallSlovakToolkitTexts() {
    // Qt asks the latest installed translator first, so these texts serve only where the one
    // loaded below has none. Both are static because Qt keeps just a pointer to them. If loading
    // fails, these few texts stay installed.
    static MissingSlovakTexts missing;
    QCoreApplication::installTranslator(&missing);
    static QTranslator translator;
    if (!translator.load(QLocale(QLocale::Slovak), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}
