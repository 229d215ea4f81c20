/*
 * Turns an AclRules value into a Turtle access control document and back. Writing groups the
 * holders by mode and emits one authorization per mode; reading goes the other way, from
 * authorizations to a flat list of agents, which readRules merges again per agent. An agent
 * holding Read and Write is therefore named in two authorizations in the text but has one entry
 * with two modes in AclRules. The functions share no state and do no network access, so fetching
 * and storing the text is up to the caller.
 */
#include "pod/grants/AclRules.h"

#include "core/Log.h"
#include "pod/errors/PodErrors.h"
#include "pod/grants/GrantText.h"
#include "pod/resources/PodPaths.h"

namespace AclDocument {
namespace {

using namespace GrantVocabulary;

// Fixes the order of the authorizations in the output, independent of the order in which modes
// were added to the rules.
const QList<AccessMode> modeOrder{AccessMode::read, AccessMode::write, AccessMode::control, AccessMode::append};

// The name serves twice in write: as the fragment of the authorization's subject and as the local
// name of the mode's IRI, so both change together.
QString modeName(AccessMode mode)
{
    switch (mode) {
    case AccessMode::read:
        return QStringLiteral("Read");
    case AccessMode::write:
        return QStringLiteral("Write");
    case AccessMode::control:
        return QStringLiteral("Control");
    case AccessMode::append:
        return QStringLiteral("Append");
    }
    // Reached only by a value outside the enumeration, since each named mode returns above.
    return {};
}

// Merges names into a list that may already hold modes from an earlier authorization. Duplicates
// are dropped and first-seen order is kept: Read, Write, Read gives two modes. An unknown name
// costs only itself, because the exception is caught inside the loop.
void addModes(QList<AccessMode> &into, const QStringList &names, const QString &agent)
{
    for (const QString &name : names) {
        try {
            const AccessMode mode = getAccessMode(name);
            if (!into.contains(mode))
                into.append(mode);
        } catch (const PodError &) {
            QUELVIO_LOG << "Ignoring the mode " << name << " of " << agent << " in an ACL";
        }
    }
}

// "card#me" as written, whether the reader resolved it against the ACL's address or not.
bool isBareCard(const QString &iri, const QString &aclUrl)
{
    // For an ACL at "…/data/x.ttl.acl" the folder is "…/data/", so the resolved form compared
    // below is "…/data/card#me".
    const QString folder = aclUrl.left(aclUrl.lastIndexOf(u'/') + 1);
    return iri == QLatin1String("card#me") || iri == folder + QStringLiteral("card#me");
}

} // namespace

QString write(const QString &resourceUrl, bool isFile, const AclRules &rules)
{
    if (rules.owner.trimmed().isEmpty())
        throw PodError(QStringLiteral("Invalid owner WebID: cannot be empty"));
    // The owner's modes come from ownerModes alone; a second entry among the agents would name the
    // owner twice with possibly different modes.
    if (rules.agents.contains(rules.owner))
        throw PodError(QStringLiteral("Owner WebID cannot also be in third party access list"));
    // A container's URL ends in "/", so its ACL sits inside it.
    const QString aclUrl = getResAclFile(resourceUrl, isFile);
    // Works on a copy that can only grow: {Read} becomes Read, Write, Control, and an Append
    // already present is kept. This keeps a rewrite from locking the owner out.
    QList<AccessMode> ownerModes = rules.ownerModes;
    for (AccessMode mode : {AccessMode::read, AccessMode::write, AccessMode::control}) {
        if (!ownerModes.contains(mode))
            ownerModes.append(mode);
    }

    TripleMap map;
    for (AccessMode mode : modeOrder) {
        QList<TripleValue> agents;
        if (ownerModes.contains(mode))
            agents.append(TripleValue::iri(rules.owner));
        for (const auto &[agent, modes] : rules.agents) {
            if (modes.contains(mode))
                agents.append(TripleValue::iri(agent));
        }
        QList<TripleValue> groups;
        for (const auto &[group, modes] : rules.groups) {
            if (modes.contains(mode))
                groups.append(TripleValue::iri(group));
        }
        QList<TripleValue> classes;
        if (rules.publicModes.contains(mode))
            classes.append(TripleValue::iri(publicAgent));
        if (rules.authenticatedModes.contains(mode))
            classes.append(TripleValue::iri(authenticatedAgent));
        // Only Append can be skipped here, because the owner holds the other three modes by now.
        if (agents.isEmpty() && groups.isEmpty() && classes.isEmpty())
            continue;
        const QString subject = aclUrl + u'#' + modeName(mode);
        map.add(subject, rdf + QStringLiteral("type"), TripleValue::iri(acl + QStringLiteral("Authorization")));
        map.add(subject, acl + QStringLiteral("accessTo"), TripleValue::iri(resourceUrl));
        // In Web Access Control, accessTo covers the container itself and default is what its
        // contents inherit when they have no ACL of their own.
        if (!isFile)
            map.add(subject, acl + QStringLiteral("default"), TripleValue::iri(resourceUrl));
        if (!agents.isEmpty())
            map.set(subject, acl + QStringLiteral("agent"), agents);
        if (!groups.isEmpty())
            map.set(subject, acl + QStringLiteral("agentGroup"), groups);
        if (!classes.isEmpty())
            map.set(subject, acl + QStringLiteral("agentClass"), classes);
        map.add(subject, acl + QStringLiteral("mode"), TripleValue::iri(acl + modeName(mode)));
    }

    TurtlePrefixes prefixes{{QString(), aclUrl + u'#'}, {QStringLiteral("acl"), acl},
                            {QStringLiteral("c0"), GrantText::withoutFragment(rules.owner) + u'#'}};
    // Lists the documents that already have a prefix, so its size is the next free number: the
    // first agent from another document gets c1, the next new document c2. Agents sharing a
    // document share the prefix, and one in the owner's document uses c0.
    QStringList documents{prefixes.last().second};
    for (const auto &[agent, modes] : rules.agents) {
        Q_UNUSED(modes);
        const QString document = GrantText::withoutFragment(agent) + u'#';
        if (!documents.contains(document)) {
            prefixes.append({QStringLiteral("c") + QString::number(documents.size()), document});
            documents.append(document);
        }
    }
    return tripleMapToTurtle(map, prefixes);
}

// Flattens each subject into one entry per agent it names, without merging: an agent named under
// both Read and Write comes back twice, once with each mode.
QList<AclAgent> readAgents(const QString &turtle, const QString &aclUrl)
{
    const TripleMap map = turtleToTripleMap(turtle, aclUrl);
    QList<AclAgent> found;
    for (const auto &[subject, predicates] : map) {
        // Modes and agents are collected separately and joined after the loop, since a mode may
        // follow the agents it applies to.
        QStringList modes;
        QList<std::pair<QString, QString>> agents; // iri, type
        for (const auto &[predicate, values] : predicates) {
            const QString field = GrantText::afterHash(predicate);
            for (const TripleValue &value : values) {
                if (field == QLatin1String("mode"))
                    modes.append(GrantText::afterHash(value.text()));
                else if (value.isIri()
                         && (field == QLatin1String("agent") || field == QLatin1String("agentClass")
                             || field == QLatin1String("agentGroup")))
                    agents.append({value.text(), field});
            }
        }
        for (const auto &[iri, type] : agents)
            found.append({iri, type, modes});
    }
    return found;
}

AclRules readRules(const QString &turtle, const QString &aclUrl, const QString &owner)
{
    AclRules rules;
    rules.owner = owner;
    // The same agent may turn up several times, so the modes are merged into one entry per IRI.
    for (const AclAgent &agent : readAgents(turtle, aclUrl)) {
        if (agent.agentType == QLatin1String("agentClass")) {
            if (agent.iri == publicAgent)
                addModes(rules.publicModes, agent.modes, agent.iri);
            else if (agent.iri == authenticatedAgent)
                addModes(rules.authenticatedModes, agent.modes, agent.iri);
            else
                QUELVIO_LOG << "Ignoring the agent class " << agent.iri << " in " << aclUrl;
        } else if (agent.agentType == QLatin1String("agentGroup")) {
            // The entry is created before its modes are checked, so a group whose modes are all
            // unknown stays in the map with an empty list, and write then names it in no
            // authorization.
            addModes(rules.groups[agent.iri], agent.modes, agent.iri);
        } else if (agent.iri != owner && !isBareCard(agent.iri, aclUrl)) {
            // Leaving the owner out matters for the way back: write throws when the owner is among
            // the agents. Their modes are not read either; ownerModes keeps its default.
            addModes(rules.agents[agent.iri], agent.modes, agent.iri);
        }
    }
    return rules;
}

} // namespace AclDocument
