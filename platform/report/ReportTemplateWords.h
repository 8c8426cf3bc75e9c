/*
 * Each table maps the words of the template format to Qt or report values. Each one is a
 * function-local static, built on its first call and shared after that. A word is found by key,
 * and a value goes back to its word through wordOf. elementTypes is built from the keys of
 * shapeKinds, so adding a shape word also adds it to the list of element types.
 */
#pragma once
// Internal to the report layer: the words of the template file for page sizes, element types, shapes and
// alignments, shared by its reader and its writer.

#include "platform/report/ReportDefinition.h"

#include <QMap>
#include <QPageSize>
#include <QString>
#include <QStringList>

namespace platform::report::words {

// Only these five page sizes have words; the writer passes wordOf a fallback for any other size.
inline const QMap<QString, QPageSize::PageSizeId>& pageSizes() {
    static const QMap<QString, QPageSize::PageSizeId> sizes{{QStringLiteral("A3"), QPageSize::A3},
                                                            {QStringLiteral("A4"), QPageSize::A4},
                                                            {QStringLiteral("A5"), QPageSize::A5},
                                                            {QStringLiteral("Letter"), QPageSize::Letter},
                                                            {QStringLiteral("Legal"), QPageSize::Legal}};
    return sizes;
}

inline const QMap<QString, ShapeKind>& shapeKinds() {
    static const QMap<QString, ShapeKind> kinds{{QStringLiteral("hline"), ShapeKind::HorizontalLine},
                                                {QStringLiteral("vline"), ShapeKind::VerticalLine},
                                                {QStringLiteral("rectangle"), ShapeKind::Rectangle},
                                                {QStringLiteral("ellipse"), ShapeKind::Ellipse}};
    return kinds;
}

// The four words that are not shapes come first. The shape words follow in QMap key order
// (ellipse, hline, rectangle, vline), which makes eight words in all.
inline const QStringList& elementTypes() {
    static const QStringList types = QStringList{QStringLiteral("label"), QStringLiteral("field"),
                                                 QStringLiteral("pageNumber"), QStringLiteral("picture")} +
                                     shapeKinds().keys();
    return types;
}

inline const QMap<QString, Qt::Alignment>& horizontal() {
    static const QMap<QString, Qt::Alignment> words{{QStringLiteral("left"), Qt::AlignLeft},
                                                    {QStringLiteral("center"), Qt::AlignHCenter},
                                                    {QStringLiteral("right"), Qt::AlignRight}};
    return words;
}

// "center" is in both tables with a different flag in each. So the word alone does not give the
// axis; the table it is looked up in decides.
inline const QMap<QString, Qt::Alignment>& vertical() {
    static const QMap<QString, Qt::Alignment> words{{QStringLiteral("top"), Qt::AlignTop},
                                                    {QStringLiteral("center"), Qt::AlignVCenter},
                                                    {QStringLiteral("bottom"), Qt::AlignBottom}};
    return words;
}

// The word of a value in one of the maps above; fallback when the value is none of them.
template <typename T> QString wordOf(const QMap<QString, T>& words, T value, const QString& fallback) {
    // This is a linear scan in key order, so if two words shared a value, the alphabetically first
    // would be returned. Example: wordOf(horizontal(), Qt::AlignHCenter, "left") gives "center",
    // while Qt::AlignJustify matches no entry and gives "left".
    for (auto it = words.begin(); it != words.end(); ++it)
        if (it.value() == value)
            return it.key();
    return fallback;
}

} // namespace platform::report::words
