#include "shell/WindowSetup.h"

#include <QtQuick/QQuickWindow>

namespace WindowSetup {

void apply(QQuickWindow &window)
{
    // Whatever state a platform restored, the window opens normal at its fixed size, not centred.
    window.setFlags((window.flags() & ~Qt::FramelessWindowHint) | Qt::Window | Qt::WindowTitleHint |
                    Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window.setWindowStates(Qt::WindowNoState);
    window.resize(width, height);
    window.setMinimumSize(QSize(minimumWidth, minimumHeight));
    window.setColor(QColor(0, 0, 0, 0));
    window.setTitle(QString::fromLatin1(title));
}

void show(QQuickWindow &window)
{
    window.show();
    window.requestActivate();
}

} // namespace WindowSetup
