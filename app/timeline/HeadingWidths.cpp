/*
 * Measures headings and remembers the widths by text until the font changes. The resolve mask is
 * compared separately because QFont's equality ignores which attributes were set explicitly.
 */
#include "timeline/HeadingWidths.h"

#include <QtGui/QFontMetricsF>

void HeadingWidths::setFont(const QFont &font)
{
    if (font == m_font && font.resolveMask() == m_font.resolveMask())
        return;
    m_font = font;
    m_widths.clear();
}

double HeadingWidths::of(const QString &text)
{
    const auto known = m_widths.constFind(text);
    if (known != m_widths.cend())
        return *known;
    const double width = QFontMetricsF(m_font).horizontalAdvance(text) + 4;
    m_widths.insert(text, width);
    return width;
}
