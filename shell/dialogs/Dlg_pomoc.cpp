#include "dialogs/Dlg_pomoc.h"

#include "frame/Images.h"
#include "frame/Resource.h"

#include <QPixmap>

#include <cstring>

CDlgPomoc::CDlgPomoc(QWidget* parent) : CDialog(&kDlgPomoc, parent) {
    m_bToolWindow = true;
}

QPixmap CDlgPomoc::Picture(const char* name) const {
    // Bitmaps 140..147 copy the toolbar images: lens, open, scene, camera, aim, help, i, exit.
    static const struct {
        const char* name;
        int image;
    } kBitmaps[] = {{"140", 2}, {"141", 0}, {"142", 1}, {"143", 3},
                    {"144", 4}, {"145", 5}, {"146", 6}, {"147", 7}};
    for (const auto& b : kBitmaps)
        if (std::strcmp(b.name, name) == 0)
            return ToolbarImage(b.image);
    return QPixmap();
}
