#pragma once
// A report template of many pictures, as a file holds it: the same PNG count times in its page header, in
// rows of eight, 10 x 10 mm each. Large pictures stay small as files (FlatPng.h), so a template of 24
// pictures of 4096 x 4096 pixels takes about 1.6 MB, within the file's bound, and would decode to 1.6 GB.

#include "platform/report/ReportTemplateFile.h"
#include "tests/support/FlatPng.h"

namespace platform::report::test {

inline QByteArray picturesTemplateText(int count, const QByteArray& png) {
    ReportTemplate t;
    TemplateBand& header = t.ensureBand(BandKind::PageHeader, 12 * ((count + 7) / 8));
    for (int i = 0; i < count; ++i) {
        TemplateElement te;
        te.element = picture(20 * (i % 8), 12 * (i / 8), 10, 10, QImage());
        te.png = png;
        header.elements.push_back(te);
    }
    t.ensureBand(BandKind::Detail, 6);
    return reportTemplateText(t);
}

// Pictures of the largest side in RGB, 24 by default: 1.6 GB decoded.
inline QByteArray fullSizePicturesTemplateText(int count = 24) {
    return picturesTemplateText(count,
                                ventrix::test::flatPng(kMaxTemplatePictureSide, kMaxTemplatePictureSide));
}

} // namespace platform::report::test
