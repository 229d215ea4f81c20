#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QFont>

// The width each heading text needs on one line in the font the view draws headings with, plus
// 4 logical pixels; each text is measured once for a font.
class HeadingWidths {
public:
    // A different font (a new theme, another screen scale) forgets every width measured so far.
    void setFont(const QFont &font);
    void clear() { m_widths.clear(); }
    [[nodiscard]] const QFont &font() const { return m_font; }

    [[nodiscard]] double of(const QString &text);

private:
    QFont m_font;
    QHash<QString, double> m_widths;
};
