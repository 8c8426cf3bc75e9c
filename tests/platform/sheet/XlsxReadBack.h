#pragma once
// Reads the cells of the first sheet of an .xlsx file the way a spreadsheet program would: the archive is
// unpacked, the sheet's XML, its shared strings and the cell formats' number formats read with a plain XML
// reader. What each cell is comes from the file alone.

#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace ventrix::test {

struct SheetCell {
    enum Kind { Number, Text } kind = Number;
    QString value; // the number as stored, or the text
    int numFmtId = 0;
    bool operator==(const SheetCell&) const = default;
};

// Cells by reference ("A1"); empty when the file cannot be read.
inline QMap<QString, SheetCell> readSheet(const QString& xlsx) {
    QTemporaryDir dir;
    platform::zip::ZipArchive zip;
    zip.ZipFilename = xlsx;
    zip.UnzipToFolder = dir.path();
    zip.FilesToProcess = {QStringLiteral("sheet1.xml"), QStringLiteral("sharedStrings.xml"),
                          QStringLiteral("styles.xml")};
    if (zip.Unzip() != platform::zip::kResultSuccess)
        return {};
    const auto read = [&dir](const char* name) {
        QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    QStringList strings;
    for (QXmlStreamReader x(read("sharedStrings.xml")); !x.atEnd();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
            strings << x.readElementText(QXmlStreamReader::IncludeChildElements);

    QList<int> formats; // numFmtId of each cell format
    bool inCellXfs = false;
    for (QXmlStreamReader x(read("styles.xml")); !x.atEnd();) {
        x.readNext();
        if (x.name() == QLatin1String("cellXfs"))
            inCellXfs = x.isStartElement();
        else if (inCellXfs && x.isStartElement() && x.name() == QLatin1String("xf"))
            formats << x.attributes().value(QLatin1String("numFmtId")).toInt();
    }

    QMap<QString, SheetCell> cells;
    for (QXmlStreamReader x(read("sheet1.xml")); !x.atEnd();) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("c"))
            continue;
        const QString ref = x.attributes().value(QLatin1String("r")).toString();
        const QString type = x.attributes().value(QLatin1String("t")).toString();
        SheetCell cell;
        cell.numFmtId = formats.value(x.attributes().value(QLatin1String("s")).toInt());
        QString v;
        while (!(x.readNext() == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) &&
               !x.atEnd())
            if (x.isStartElement() && x.name() == QLatin1String("v"))
                v = x.readElementText();
        if (type == QLatin1String("s")) {
            cell.kind = SheetCell::Text;
            cell.value = strings.value(v.toInt());
        } else if (v.isEmpty()) {
            cell.kind = SheetCell::Text; // blank, its format says what it holds
        } else {
            cell.value = v;
        }
        cells.insert(ref, cell);
    }
    return cells;
}

} // namespace ventrix::test
