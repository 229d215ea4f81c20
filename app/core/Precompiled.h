#pragma once
// Headers nearly every translation unit pulls in; precompiled once per module.
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <optional>
#include <memory>
#include <vector>
#include <qcoro/qcorotask.h>
