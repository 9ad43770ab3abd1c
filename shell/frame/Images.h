// The pictures of the program: the toolbar's images (the help dialog shows them too) and the
// application icon.
#pragma once

#include <QIcon>
#include <QPixmap>

// Toolbar image `index` (0..7): open, scene, lens, camera, aim, help, about, exit.
QPixmap ToolbarImage(int index);
QIcon ApplicationIcon();
