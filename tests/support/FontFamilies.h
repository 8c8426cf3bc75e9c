#pragma once
// The families a machine may give for "Arial" (scripts/bootstrap installs them): a test that measures
// text measures it in each of them, so it holds whatever the machine picks.

#include <QFont>
#include <QFontInfo>
#include <QString>
#include <QStringList>

namespace ventrix::test {

inline const QStringList& arialStandIns() {
    static const QStringList families{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                      QStringLiteral("Nimbus Sans")};
    return families;
}

// Whether the family is installed (Qt names a family that more than one foundry makes "Family [Foundry]").
inline bool fontInstalled(const QString& family) {
    return QFontInfo(QFont(family)).family().section(QStringLiteral(" ["), 0, 0) == family;
}

} // namespace ventrix::test
