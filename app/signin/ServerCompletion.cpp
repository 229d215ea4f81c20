/*
 * Compares the typed text with each known server in lower case and answers only when the match is
 * unique.
 */
#include "signin/ServerCompletion.h"

QString ServerCompletion::complete(const QString &typed, const QStringList &servers)
{
    if (typed.isEmpty())
        return {};
    QStringList matches;
    for (const QString &server : servers) {
        if (server.toLower().startsWith(typed.toLower()))
            matches.append(server);
    }
    // "ab" against "abc" and "abd" gives nothing; neither does a server already typed in full.
    return matches.size() == 1 && matches.constFirst() != typed ? matches.constFirst() : QString();
}
