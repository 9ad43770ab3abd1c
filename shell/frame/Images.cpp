/*
 * Turns XPM arrays compiled into the program into Qt pixmaps and a two-size icon.
 */
#include "frame/Images.h"

#include "frame/ToolbarImages.h"

QPixmap ToolbarImage(int index) {
    return QPixmap(kToolbarImages[index]);
}

QIcon ApplicationIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap(kAppIcon32));
    icon.addPixmap(QPixmap(kAppIcon16));
    return icon;
}
