/*
 * Pairs the place kept in each slot with a text fetched through a callback, so that no text is
 * stored in the rows.
 */
#pragma once

#include "timeline/VisibleSlots.h"

#include <QtQml/qqmlregistration.h>
#include <functional>

// The day headings on screen; a slot's key is its group.
class VisibleHeadings : public VisibleSlots {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the timeline view")
public:
    enum Role { TextRole = Qt::UserRole + 1, HeadingXRole, HeadingYRole, HeadingWidthRole };
    Q_ENUM(Role)

    using VisibleSlots::VisibleSlots;

    void setTextSource(std::function<QString(qsizetype group)> source) { m_text = std::move(source); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    // A heading that only moves announces these three, leaving its text alone; a row handed to
    // another group announces every role.
    QList<int> placeRoles() const override { return {HeadingXRole, HeadingYRole, HeadingWidthRole}; }

private:
    std::function<QString(qsizetype)> m_text;
};
