// Framework dialogs built from templates in dialog units, modal or modeless.
#pragma once

#include "platform/CmdTarget.h"

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <vector>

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
