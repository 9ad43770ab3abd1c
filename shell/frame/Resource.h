// Resource numbers: commands, controls, dialog templates, menu, toolbar and accelerators.
#pragma once

#include "platform/Afx.h"

#include <QKeySequence>

#include <vector>

enum : unsigned {
    IDR_MAINFRAME = 128,
    IDD_ABOUTBOX = 100,
    IDD_OBJEKTIV = 130,
    IDD_KAM_POL = 131,
    IDD_KAM_NAM = 132,
    IDD_SCENA = 134,
    IDD_POMOC = 139,

    ID_OBJEKTIV = 32771,
    ID_SCENA = 32772,
    ID_POLOHA_KAMERY = 32773,
    ID_NAMIERENIE_KAMERY = 32774,
    ID_POMOC = 32775,
    // Beyond the original commands: the habits of other viewers.
    ID_ULOZIT_OBRAZOK = 32776, // save the picture the view shows
    ID_ZARAMOVAT = 32777,      // frame the model from where the camera looks
    ID_CELA_OBRAZOVKA = 32778, // full screen on and off
    ID_OS_HORE_X = 32779,      // the imported model's up axis: x, y or z (in this order)
    ID_OS_HORE_Y = 32780,
    ID_OS_HORE_Z = 32781,
};

// What the document tells the view when it changes (CView::OnUpdate).
enum : long {
    HINT_MODEL_OPENED = 1, // a model from another program was opened: show it at its start view
    HINT_SCENE_OPENED = 2, // a scene of the program's own (.dat, .asc) was opened
};

// Control numbers.
enum : int {
    IDC_1002 = 1002,
    IDC_1003,
    IDC_1004,
    IDC_1005,
    IDC_1006,
    IDC_ZAVRIET = 1007,
    IDC_RESET = 1008,
    IDC_1009 = 1009,
    IDC_1010,
    IDC_1011,
    IDC_1012,
    IDC_1013,
    IDC_1014,
    IDC_1015,
    IDC_1016,
    IDC_1017,
    IDC_1018,
    IDC_1019,
    IDC_1020,
    IDC_1021,
    IDC_SLIDER_ZOOM = 1022,
    IDC_MODEL_LOOK = 1023, // the scene dialog's choice of the model's own look
};

extern const DlgTemplate kDlgObjektiv;
extern const DlgTemplate kDlgKamPol;
extern const DlgTemplate kDlgKamNam;
extern const DlgTemplate kDlgScena;
extern const DlgTemplate kDlgPomoc;
extern const DlgTemplate kDlgInfo;

// Menu bar: pop-ups (the first holds the recent files), plain commands on the bar, and the
// separator after which the items stand at the right end of the bar.
struct MenuEntry {
    enum Kind { Popup, PopupItem, PopupSeparator, RecentFiles, Command, BarSeparator } kind;
    const char* text; // "&" marks the access letter, "\t" the shortcut text
    unsigned command;
};
extern const std::vector<MenuEntry> kMenu;

// Toolbar: image index (into the toolbar strip) and command; image -1 is a separator.
struct ToolbarButton {
    int image;
    unsigned command;
    const char* tooltip; // null: no tooltip
};
extern const std::vector<ToolbarButton> kToolbar;

struct Accelerator {
    QKeySequence keys;
    unsigned command;
};
std::vector<Accelerator> Accelerators();

// The document string and the application title.
inline constexpr const char* kDocString =
    "VIDORAMA\n\nVIDORA\n\n\nVIDORAMA.Document\nVIDORA Document";
inline constexpr const char* kAppTitle = "VIDORAMA";
