// The windowing framework the shell is written on: application object with profile and
// recent-file list, single-document template, command routing, frame, document, view,
// dialogs built from templates in dialog units, message box and debug trace. A thin layer of
// our own over Qt Widgets.
#pragma once

#include "platform/DrawingSurface.h"

#include <QDialog>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDocument;
class CFrameWnd;
class CView;
class CWinApp;

// Framework command numbers used by the program.
enum : unsigned {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    IDOK = 1,
    IDCANCEL = 2,
};

/// Debug trace: the text goes to stderr.
void TRACE(const char* text);

/// Something that takes commands: a table from command number to handler (its message map).
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    /// Runs the handler of `id`; false when this target has none.
    virtual bool OnCmdMsg(unsigned id);

protected:
    void OnCommand(unsigned id, std::function<void()> handler);

private:
    std::map<unsigned, std::function<void()>> m_messageMap;
};

/// A document: a title, a path and the open/new steps.
class CDocument : public CCmdTarget {
public:
    /// Starts a new, untitled document.
    virtual bool OnNewDocument();
    /// The base step of opening: true when the file can be opened for reading. Reports the
    /// failure itself.
    virtual bool OnOpenDocument(const QString& path);
    /// Saving is not available: nothing is written, least of all the opened file.
    virtual bool OnSaveDocument(const QString& path);

    QString GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);
    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& path);
    void UpdateAllViews();
    void AttachView(CView* view) { m_pView = view; }
    CView* GetView() const { return m_pView; }

private:
    QString m_strTitle;
    QString m_strPathName;
    CView* m_pView = nullptr;
};

/// A view: a widget that paints through OnDraw and takes commands.
class CView : public QWidget, public CCmdTarget {
public:
    explicit CView(QWidget* parent = nullptr);
    /// Paints the view on `pDC`; called whenever the view needs painting.
    virtual void OnDraw(CDC* pDC) = 0;
    /// Makes the view's window part of `parent` (the framework calls it once).
    virtual bool Create(QWidget* parent);
    CDocument* m_pDocument = nullptr;
};

/// The frame window: a main window with the menu bar, toolbars and the view.
class CFrameWnd : public QMainWindow, public CCmdTarget {
public:
    CFrameWnd();
    /// Makes the window's parts; -1 on failure.
    virtual int OnCreate();
    /// Routes a command: the view, the document, the frame, then the application. A command
    /// nobody handles is dropped.
    void SendCommand(unsigned id);
    /// Title: the document's title, " - ", the application's title.
    void UpdateFrameTitle();

    CView* m_pView = nullptr;
    CDocument* m_pDocument = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    /// A file dropped on the window opens as if chosen in the Open dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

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

// Dialog templates: controls with positions and sizes in dialog units.
enum class CtlKind {
    Static,
    StaticCentre,
    GroupBox,
    PushButton,
    DefPushButton,
    Radio,
    Slider,
    Picture,
    Icon
};

struct DlgItem {
    int id; // -1 for controls without a number
    CtlKind kind;
    const char* text; // UTF-8; for pictures the resource name
    int x, y, cx, cy; // dialog units
};

struct DlgTemplate {
    int id;
    const char* caption;
    int cx, cy; // dialog units
    bool closeBox;
    std::vector<DlgItem> items;
};

/// The font dialogs are laid out in, and its base units.
QFont DialogFont();
QSize DialogBaseUnits();
QRect MapDialogRect(int x, int y, int cx, int cy);

/// A dialog made from a template. Modeless ones are created hidden with `Create`; modal ones
/// run with `DoModal`.
class CDialog : public QDialog, public CCmdTarget {
public:
    explicit CDialog(const DlgTemplate* dlgTemplate = nullptr, QWidget* parent = nullptr);
    /// Makes the window's controls from the template, hidden; runs OnInitDialog.
    bool Create(const DlgTemplate& dlgTemplate, QWidget* parent);
    int DoModal();
    virtual bool OnInitDialog() { return true; }

    QWidget* GetDlgItem(int id) const;
    const std::vector<QWidget*>& Controls() const { return m_controls; }

protected:
    // Pictures by resource name: toolbar images for the help dialog, the icon for About.
    virtual QPixmap Picture(const char* name) const;
    void Build(const DlgTemplate& dlgTemplate);

    /// A tool window of the main window, kept above it. Some window managers offer a minimise
    /// button all the same, and minimise the main window with it, leaving nothing to click
    /// without a taskbar: a tool window is never left minimised (see OnMinimised).
    bool m_bToolWindow = false;
    /// A tool window was minimised: by default it comes back as it was.
    virtual void OnMinimised();
    void changeEvent(QEvent* event) override;

private:
    const DlgTemplate* m_template = nullptr;
    std::vector<QWidget*> m_controls;
    bool m_built = false;
};
