/*
 * Replaces the clipboard's text, which needs a running QGuiApplication.
 */
#include "ui/Clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

void Clipboard::copy(const QString &text) const
{
    QGuiApplication::clipboard()->setText(text);
}
