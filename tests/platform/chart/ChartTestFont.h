#pragma once
// One font file for every chart test, so label widths and reference images do not depend on the fonts a
// machine happens to have. scripts/bootstrap installs it (fonts-dejavu-core).

#include <QFont>
#include <QFontDatabase>
#include <QString>

#include <gtest/gtest.h>

namespace platform::chart::test {

inline const char* const chartFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The registered family, or an empty string when the file is missing (the caller fails with the reason).
inline QString chartFontFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(chartFontFile));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

inline QFont chartFont(double pointSize = 8) {
    QFont font(chartFontFamily());
    font.setPointSizeF(pointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

#define ASSERT_CHART_FONT()                                                                                  \
    ASSERT_FALSE(::platform::chart::test::chartFontFamily().isEmpty())                                       \
        << "font file " << ::platform::chart::test::chartFontFile << " missing: run scripts/bootstrap"

} // namespace platform::chart::test
