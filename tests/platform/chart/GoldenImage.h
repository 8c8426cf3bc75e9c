#pragma once
// Comparing a drawn chart with its reference image: a small share of differing pixels is allowed for
// anti-aliased text edges. VENTRIX_UPDATE_GOLDEN=1 rewrites the reference first (look at it before
// committing); a failing comparison leaves the drawn image and a difference image in
// <temp>/ventrix-chart-golden/.

#include "platform/chart/ChartRender.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace platform::chart::test {

inline constexpr int goldenWidth = 480;
inline constexpr int goldenHeight = 360;
inline constexpr int channelTolerance = 48;            // a pixel differs when a channel differs by more
inline constexpr double differingShareAllowed = 0.002; // of all pixels

inline QImage drawChart(const Chart& chart) {
    QImage image(goldenWidth, goldenHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    render(p, chart, QRectF(0, 0, goldenWidth, goldenHeight));
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ by more than the tolerance, marked red on a faded copy of the expected image.
inline int differingPixels(const QImage& expected, const QImage& actual, QImage* diff) {
    int count = 0;
    *diff = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = expected.pixel(x, y), b = actual.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            if (d > channelTolerance) {
                ++count;
                diff->setPixel(x, y, qRgb(255, 0, 0));
            } else {
                diff->setPixel(x, y, qRgb(200 + qGray(a) / 5, 200 + qGray(a) / 5, 200 + qGray(a) / 5));
            }
        }
    }
    return count;
}

inline int allowedDifferingPixels() {
    return static_cast<int>(differingShareAllowed * goldenWidth * goldenHeight);
}

// Any drawn image against its reference image of the same size.
inline void expectImageMatchesGolden(const QImage& drawn, const QString& goldenDir, const QString& name) {
    const QImage actual = drawn.convertToFormat(QImage::Format_RGB32);
    const QString goldenPath = QDir(goldenDir).filePath(name + QStringLiteral(".png"));
    if (qEnvironmentVariableIntValue("VENTRIX_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(QDir().mkpath(goldenDir));
        ASSERT_TRUE(actual.save(goldenPath)) << "cannot write " << goldenPath.toStdString();
        std::cout << "rewrote " << goldenPath.toStdString() << "\n";
    }
    const QImage expected(goldenPath);
    ASSERT_FALSE(expected.isNull()) << "no reference image " << goldenPath.toStdString()
                                    << ": make it with VENTRIX_UPDATE_GOLDEN=1 and check it by eye";
    ASSERT_EQ(expected.size(), actual.size()) << goldenPath.toStdString();
    QImage diff;
    const int differing = differingPixels(expected.convertToFormat(QImage::Format_RGB32), actual, &diff);
    const int allowed = static_cast<int>(differingShareAllowed * actual.width() * actual.height());
    if (differing > allowed) {
        const QString dir = QDir::temp().filePath("ventrix-chart-golden");
        QDir().mkpath(dir);
        actual.save(QDir(dir).filePath(name + QStringLiteral(".png")));
        diff.save(QDir(dir).filePath(name + QStringLiteral("-diff.png")));
        ADD_FAILURE() << differing << " pixels differ from " << goldenPath.toStdString() << " (allowed "
                      << allowed << "); drawn image and difference in " << dir.toStdString();
    }
}

inline void expectMatchesGolden(const Chart& chart, const QString& goldenDir, const QString& name) {
    expectImageMatchesGolden(drawChart(chart), goldenDir, name);
}

} // namespace platform::chart::test
