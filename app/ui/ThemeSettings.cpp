/*
 * Holds the theme mode, which is read asynchronously at construction and written back at each
 * cycle().
 */
#include "ui/ThemeSettings.h"

#include "core/SettingsStore.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace {
// The order here is the order cycle() steps through.
const QStringList modes{QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("system")};
}

ThemeSettings::ThemeSettings(QObject *parent) : QObject(parent)
{
    load();
}

bool ThemeSettings::dark() const
{
    if (m_mode == u"system") {
        // Qt 6.4 has no colour-scheme hint: the platform palette tells light from dark.
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    }
    return m_mode == u"dark";
}

QCoro::Task<> ThemeSettings::load()
{
    // The object may be destroyed while the read is suspended; this guard stops the coroutine
    // before it touches members.
    QPointer<ThemeSettings> self(this);
    const QStringList keys{QString::fromLatin1(modeKey)};
    const QVariantMap stored = co_await readSettings(keys);
    if (!self)
        co_return;
    const QString mode = stored.value(QLatin1StringView(modeKey)).toString();
    // A missing or unknown value leaves the mode as it is, and loading still counts as done.
    if (modes.contains(mode))
        m_mode = mode;
    m_loaded = true;
    emit changed();
}

void ThemeSettings::cycle()
{
    // From "system", index 2, (2 + 1) % 3 gives 0, "light".
    m_mode = modes[(modes.indexOf(m_mode) + 1) % modes.size()];
    emit changed();
    writeSetting(QLatin1StringView(modeKey), m_mode);
}
