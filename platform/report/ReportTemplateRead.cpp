// Reading a template file: every key and value is checked before anything of it is used (the format and its
// bounds: ReportTemplateFile.h).
#include "platform/report/ReportTemplateFile.h"
#include "platform/report/ReportTemplateWords.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace platform::report {

namespace {

constexpr double kSlack = 1e-6; // millimetres: what a written and read-back double may differ by

// The deepest nesting of objects and arrays, counted without parsing (strings skipped), up to limit + 1.
int jsonDepth(const QByteArray& bytes, qsizetype from, int limit) {
    // Both counters start at zero, so a body with no brackets reports depth 0; `deepest` records
    // the highest `depth` reached so far.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (qsizetype i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // Inside a string, a backslash makes the next character plain, so `\"` does not end
            // the string and `\\` does not escape the quote after it; brackets inside strings are
            // never counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // The count rises before it is compared, so `{"a":[{}]}` reaches 3. The scan returns
            // as soon as it passes `limit`, which keeps a long file of opening brackets from being
            // walked to its end.
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        } else if (c == '}' || c == ']') {
            // Closing brackets only lower the count. Unbalanced or broken text is not judged here;
            // `QJsonDocument::fromJson` reports it afterwards.
            --depth;
        }
    }
    return deepest;
}

// One font object for equal fonts, also across templates read one after the other: the layout and the
// outputs then resolve, measure and load each font once. Bounded: a template has few fonts.
QFont sharedFont(const QString& family, double points, bool bold, bool italic, bool underline) {
    // Each thread has its own cache, so no locking is needed. The key joins family, points and a
    // style bit set (bold 1, italic 2, underline 4): a bold underlined default font is "|9|5".
    thread_local QHash<QString, QFont> fonts;
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(family)
                            .arg(points)
                            .arg(int(bold) | int(italic) << 1 | int(underline) << 2);
    if (const auto seen = fonts.constFind(key); seen != fonts.constEnd())
        return *seen;
    // The font starts from `arialFont`'s result for the size and weight. The family is set only
    // when a non-blank name is given, so an empty or blank family keeps what `arialFont` chose.
    QFont font = arialFont(points, bold);
    if (!family.trimmed().isEmpty())
        font.setFamily(family);
    font.setItalic(italic);
    font.setUnderline(underline);
    // At 256 entries the whole cache is dropped rather than one entry, and later requests simply
    // build their fonts again.
    if (fonts.size() >= 256)
        fonts.clear();
    fonts.insert(key, font);
    return font;
}

// Where a value lies in the description ("$.bands[1].elements[3].font"), spelled out only for a message.
struct Path {
    // Each `Path` points to the `Path` it was made from, usually a temporary or a local on the
    // caller's stack. A `Path` must therefore not outlive its parents, which is why pending
    // pictures keep only its text.
    const Path* parent = nullptr;
    const char* key = nullptr; // "$" at the root; none for a list's entry
    qsizetype index = -1;

    // Adding a key gives a child with no index; indexing gives a child with no key. The chain is
    // spelled out only when a message needs it.
    Path operator/(const char* k) const { return Path{this, k, -1}; }
    Path operator[](qsizetype i) const { return Path{this, nullptr, i}; }
    // Text is built from the root down: `kRoot / "bands"` at 1, then `/ "elements"` at 3, then `/
    // "font"` gives "$.bands[1].elements[3].font".
    QString text() const {
        if (!parent)
            return QLatin1String(key);
        if (key)
            return parent->text() + u'.' + QLatin1String(key);
        return parent->text() + u'[' + QString::number(index) + u']';
    }
};

// The root carries the key "$", so `text()` of the root alone is "$".
const Path kRoot{nullptr, "$", -1};

// `kMaxTemplatePicturePixels` divided by 1024 × 1024 gives the "64" in the message.
QString tooManyPixels() {
    return QStringLiteral(
               "the pictures together are larger than %1 megapixels; use fewer or smaller pictures")
        .arg(kMaxTemplatePicturePixels / (1024 * 1024));
}

// Reads one parsed description into a `ReportTemplate`, refusing at the first fault. It keeps
// running totals over the whole description: elements, picture pixels and the pictures waiting to
// be decoded. A Reader is made for one `read` and used once.
class Reader {
public:
    Reader(QString name, TemplatePictures pictures) : name_(std::move(name)), pictures_(pictures) {}

    // Every refusal carries the template's name, the reason and where it lies, and it throws, so
    // no partly read template reaches a caller.
    [[noreturn]] void refuse(const QString& at, const QString& why) const {
        throw ReportTemplateError(
            QStringLiteral("The report template \"%1\" is refused: %2 (at %3).").arg(name_, why, at));
    }
    [[noreturn]] void refuse(const Path& at, const QString& why) const { refuse(at.text(), why); }

    // Unknown root keys are refused before anything else is read. `bands` is the only required
    // key, and `title` is optional text of up to 100 characters.
    ReportTemplate read(const QJsonObject& root) {
        keys(root, kRoot, {"title", "page", "detail", "bands"});
        ReportTemplate t;
        t.title = text(root, kRoot, "title", 100);
        readPage(root.value("page"), t);
        // The page must be read before the bands: `readRect` and `readBand` bound every element
        // and band height by these two values. When "page" is missing they come from the
        // template's default page.
        width_ = t.bandWidth();
        height_ = t.bodyHeight();
        readDetail(root.value("detail"), t);
        readBands(root.value("bands"), t);
        // Only once every picture's size is known and the whole is within bounds.
        if (pictures_ == TemplatePictures::Decoded)
            decodePictures(t);
        return t;
    }

private:
    // ---- values ----
    QJsonObject object(const QJsonValue& v, const Path& path) const {
        // A missing value is undefined, not an object, so it is refused here with the same message
        // as a value of the wrong type.
        if (!v.isObject())
            refuse(path, QStringLiteral("an object {...} is expected"));
        return v.toObject();
    }
    // Only unknown keys are refused here; which keys must be present is decided by each reader.
    // The path in the message names the offending key itself.
    void keys(const QJsonObject& o, const Path& path, std::initializer_list<const char*> known) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool found = false;
            for (const char* k : known)
                found = found || it.key() == QLatin1String(k);
            if (!found)
                refuse(path.text() + u'.' + it.key(),
                       QStringLiteral("the key \"%1\" is unknown").arg(it.key()));
        }
    }
    // `fallback` applies only when the key is missing. A present `null` or text value is refused
    // with "a number is expected", and a key with no fallback is required.
    double number(const QJsonObject& o, const Path& path, const char* key, double min, double max,
                  std::optional<double> fallback = std::nullopt) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() && fallback)
            return *fallback;
        if (!v.isDouble())
            refuse(path / key, v.isUndefined() ? QStringLiteral("the number is missing")
                                               : QStringLiteral("a number is expected"));
        const double d = v.toDouble();
        // The range is widened by `kSlack`, and a value inside the slack is returned unchanged,
        // not clamped. For example, a margin of 50.0000001 passes as it is.
        if (!std::isfinite(d) || d < min - kSlack || d > max + kSlack)
            refuse(path / key, QStringLiteral("%1 lies outside %2 to %3").arg(d).arg(min).arg(max));
        return d;
    }
    // A missing key gives `fallback`; anything but `true` or `false`, `null` included, is refused.
    bool flag(const QJsonObject& o, const Path& path, const char* key, bool fallback) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            refuse(path / key, QStringLiteral("true or false is expected"));
        return v.toBool();
    }
    // Optional text that is missing comes back empty, the same as a present "". Length is counted
    // in `QString` units, so a character outside the basic plane counts as two.
    QString text(const QJsonObject& o, const Path& path, const char* key, int maxLength,
                 bool required = false) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() && !required)
            return QString();
        if (!v.isString())
            refuse(path / key, v.isUndefined() ? QStringLiteral("the text is missing")
                                               : QStringLiteral("a text \"...\" is expected"));
        const QString s = v.toString();
        if (s.size() > maxLength)
            refuse(path / key, QStringLiteral("the text is longer than %1 characters").arg(maxLength));
        return s;
    }
    // A word that is one of a map's keys, and what it stands for.
    template <typename T>
    T choice(const QJsonObject& o, const Path& path, const char* key, const QMap<QString, T>& words,
             const QString& fallback) const {
        // The word is required only when there is no fallback. A present "" also takes the
        // fallback, so `"size": ""` gives A4. Lookup is exact and case-sensitive, so "a4" is
        // refused.
        const QString w = text(o, path, key, 40, fallback.isEmpty());
        const auto found = words.constFind(w.isEmpty() ? fallback : w);
        if (found == words.constEnd())
            refuse(path / key,
                   QStringLiteral("\"%1\" is none of %2").arg(w, words.keys().join(QStringLiteral(", "))));
        return found.value();
    }
    QString word(const QJsonObject& o, const Path& path, const char* key, const QStringList& words,
                 const QString& fallback) const {
        // Same rules as `choice`, but the word itself is returned; an empty word with no fallback
        // fails the `contains` test and is refused.
        const QString w = text(o, path, key, 40, fallback.isEmpty());
        if (w.isEmpty() && !fallback.isEmpty())
            return fallback;
        if (!words.contains(w))
            refuse(path / key,
                   QStringLiteral("\"%1\" is none of %2").arg(w, words.join(QStringLiteral(", "))));
        return w;
    }
    // The text is capped at 7 characters, so a longer value is refused for its length before the
    // pattern test. An empty string takes the fallback.
    QColor colour(const QJsonObject& o, const Path& path, const char* key, const QColor& fallback) const {
        const QString s = text(o, path, key, 7);
        if (s.isEmpty())
            return fallback;
        static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (!hex.match(s).hasMatch())
            refuse(path / key, QStringLiteral("a colour \"#rrggbb\" is expected"));
        return QColor(s);
    }

    // ---- page, detail ----
    void readPage(const QJsonValue& v, ReportTemplate& t) const {
        // When "page" is missing, the template's default page stays and the 20 mm test below is
        // not made.
        const Path path = kRoot / "page";
        if (v.isUndefined())
            return;
        const QJsonObject page = object(v, path);
        keys(page, path, {"size", "orientation", "margins"});
        t.page.size = choice(page, path, "size", words::pageSizes(), QStringLiteral("A4"));
        t.page.orientation = word(page, path, "orientation", {"portrait", "landscape"}, "portrait") ==
                                     QLatin1String("landscape")
                                 ? QPageLayout::Landscape
                                 : QPageLayout::Portrait;
        // Each side defaults to 10 mm only inside a present "margins" object; without that object
        // the page keeps the margins it already had.
        if (const QJsonValue m = page.value("margins"); !m.isUndefined()) {
            const Path at = path / "margins";
            const QJsonObject margins = object(m, at);
            keys(margins, at, {"left", "top", "right", "bottom"});
            t.page.margins =
                QMarginsF(number(margins, at, "left", 0, 50, 10), number(margins, at, "top", 0, 50, 10),
                          number(margins, at, "right", 0, 50, 10), number(margins, at, "bottom", 0, 50, 10));
        }
        // Margins of up to 50 mm a side pass one by one, so the space they leave is checked here
        // on the template's band width and body height.
        if (t.bandWidth() < 20 || t.bodyHeight() < 20)
            refuse(path, QStringLiteral("the margins leave less than 20 mm of the page"));
    }

    // The table name is required. `reportDataTableName` gives the known spelling or nothing, and
    // the known spelling is returned, not the text as written.
    QString table(const QJsonObject& o, const Path& path, const char* key) const {
        const QString name = text(o, path, key, 64, true);
        const QString known = reportDataTableName(name);
        if (known.isEmpty())
            refuse(path / key, QStringLiteral("it names the table \"%1\"; a template reads only %2 and %3")
                                   .arg(name, QLatin1String(kMeasureReportDataTable),
                                        QLatin1String(kMeanReportDataTable)));
        return known;
    }

    // There are three cases. A missing key keeps the template's detail table, `null` clears it so
    // the bands print once, and an object names the table with `unitsRow` defaulting to true.
    void readDetail(const QJsonValue& v, ReportTemplate& t) const {
        const Path path = kRoot / "detail";
        if (v.isUndefined())
            return; // the default: the rows of MeasureReportData.DB
        if (v.isNull()) {
            t.detailTable.clear();
            return;
        }
        const QJsonObject detail = object(v, path);
        keys(detail, path, {"table", "unitsRow"});
        t.detailTable = table(detail, path, "table");
        t.detailUnitsRow = flag(detail, path, "unitsRow", true);
    }

    // ---- bands ----
    void readBands(const QJsonValue& v, ReportTemplate& t) {
        // "bands" has no fallback. The count is capped before any band is read, so a long list is
        // refused without reading its entries.
        const Path path = kRoot / "bands";
        if (!v.isArray())
            refuse(path, QStringLiteral("a list [...] of bands is expected"));
        const QJsonArray bands = v.toArray();
        if (bands.size() > qsizetype(kTemplateBands.size()))
            refuse(path, QStringLiteral("a template has at most %1 bands").arg(kTemplateBands.size()));
        for (qsizetype i = 0; i < bands.size(); ++i)
            readBand(bands[i], path[i], t);
        // Band extents are summed only after every band is read; the total may exceed the body
        // height by at most `kSlack`.
        double total = 0;
        for (const TemplateBand& band : t.bands)
            total += band.extent();
        if (total > t.bodyHeight() + kSlack)
            refuse(path, QStringLiteral("the bands together are %1 mm tall, more than the page's %2 mm")
                             .arg(total)
                             .arg(t.bodyHeight()));
    }

    // A band without "elements" is kept with its height and no elements.
    void readBand(const QJsonValue& v, const Path& path, ReportTemplate& t) {
        const QJsonObject o = object(v, path);
        keys(o, path, {"band", "height", "elements"});
        QStringList names;
        for (BandKind k : kTemplateBands)
            names << bandKindName(k);
        const QString name = word(o, path, "band", names, QString());
        // The lookup index cannot be -1 here, because `word` has already refused any name not in
        // `names`.
        const BandKind kind = kTemplateBands[std::size_t(names.indexOf(name))];
        // The duplicate test comes before `ensureBand`, so a second "summary" is refused rather
        // than merged into the first.
        if (t.bandIndex(kind) >= 0)
            refuse(path, QStringLiteral("the band \"%1\" is there twice").arg(name));
        TemplateBand& band = t.ensureBand(kind, number(o, path, "height", 0, height_));
        const QJsonValue list = o.value("elements");
        if (list.isUndefined())
            return;
        if (!list.isArray())
            refuse(path / "elements", QStringLiteral("a list [...] of elements is expected"));
        const QJsonArray elements = list.toArray();
        // The running count is checked before this band's elements are read. Capping each band's
        // share at `kMaxTemplateElements + 1` keeps the `int` from overflowing; bands of 600 and
        // then 500 elements are refused at the second band.
        elementCount_ += int(std::min<qsizetype>(elements.size(), kMaxTemplateElements + 1));
        if (elementCount_ > kMaxTemplateElements)
            refuse(path / "elements",
                   QStringLiteral("a template holds at most %1 elements").arg(kMaxTemplateElements));
        const Path entries = path / "elements";
        // A picture is recorded as its band kind and its position in `band.elements`, and its path
        // is kept as text because the `Path` temporaries end with this call.
        for (qsizetype i = 0; i < elements.size(); ++i) {
            band.elements.push_back(readElement(elements[i], entries[i]));
            if (band.elements.back().element.kind == ElementKind::Picture)
                pending_.push_back({(entries[i] / "png").text(), kind, band.elements.size() - 1});
        }
    }

    // ---- elements ----
    TemplateElement readElement(const QJsonValue& v, const Path& path) {
        // `type` is required. Every other key is then checked against the list for its kind of
        // element: text, shape, or, for any other type, picture.
        const QJsonObject o = object(v, path);
        const QString type = word(o, path, "type", words::elementTypes(), QString());
        TemplateElement te;
        Element& e = te.element;
        const bool isText = type == QLatin1String("label") || type == QLatin1String("field") ||
                            type == QLatin1String("pageNumber");
        const bool isShape = words::shapeKinds().contains(type);
        if (isText)
            keys(o, path,
                 {"type", "x", "y", "width", "height", "text", "table", "field", "mask", "cylinder", "font",
                  "align", "valign", "colour", "frame"});
        else if (isShape)
            keys(o, path, {"type", "x", "y", "width", "height", "pen", "colour", "fill"});
        else
            keys(o, path, {"type", "x", "y", "width", "height", "png", "keepAspect", "frame"});
        // Labels and page numbers share the text key list with fields, so the field-only keys need
        // this separate refusal.
        if (type != QLatin1String("field"))
            for (const char* fieldKey : {"table", "field", "mask", "cylinder"})
                if (o.contains(QLatin1String(fieldKey)))
                    refuse(path / fieldKey,
                           QStringLiteral("only a field has the key \"%1\"").arg(QLatin1String(fieldKey)));
        // The rectangle is read first; frames are read last and only when present. The shape key
        // list has no "frame", so only text and picture elements can carry one.
        readRect(o, path, type, e);
        if (isText)
            readText(o, path, type, te);
        else if (isShape)
            readShape(o, path, type, e);
        else
            readPicture(o, path, te);
        if (o.contains(QLatin1String("frame")))
            e.frame = readFrame(o.value("frame"), path / "frame");
        return te;
    }

    // `x` lies within the band width and `y` within the page body height, not the band's height.
    // The size may reach only the far edges: with a width of 180 and `x` at 170, the element can
    // be at most 10 mm wide (plus slack).
    void readRect(const QJsonObject& o, const Path& path, const QString& type, Element& e) const {
        const double x = number(o, path, "x", 0, width_);
        const double y = number(o, path, "y", 0, height_);
        // A horizontal line may be flat and a vertical one thin; anything else has an area.
        const double minWidth = type == QLatin1String("vline") ? 0 : 0.1;
        const double minHeight = type == QLatin1String("hline") ? 0 : 0.1;
        const double w = number(o, path, "width", minWidth, width_ - x);
        const double h = number(o, path, "height", minHeight, height_ - y);
        e.rect = QRectF(x, y, w, h);
    }

    void readText(const QJsonObject& o, const Path& path, const QString& type, TemplateElement& te) const {
        Element& e = te.element;
        // A field needs a known table and a non-blank column name; "mask" is optional text of up
        // to 40 characters.
        if (type == QLatin1String("field")) {
            e.kind = ElementKind::DataField;
            te.source.table = table(o, path, "table");
            te.source.column = text(o, path, "field", 64, true);
            if (te.source.column.trimmed().isEmpty())
                refuse(path / "field", QStringLiteral("the field names no column"));
            e.field = te.source.column;
            e.mask = text(o, path, "mask", 40);
            // Only MeasureReportData.DB has a row per cylinder, so a cylinder on the other table
            // is refused.
            if (o.contains(QLatin1String("cylinder"))) {
                if (te.source.table != QLatin1String(kMeasureReportDataTable))
                    refuse(path / "cylinder", QStringLiteral("only %1 has a row per cylinder")
                                                  .arg(QLatin1String(kMeasureReportDataTable)));
                // `number` gives a double in 0..99, and truncating it and comparing with the
                // written value refuses fractions. For example, 2.5 becomes 2, which differs from
                // 2.5.
                te.source.cylinder = int(number(o, path, "cylinder", 0, 99));
                if (te.source.cylinder != o.value("cylinder").toDouble())
                    refuse(path / "cylinder", QStringLiteral("a whole number is expected"));
            }
        } else {
            // Labels and page numbers take optional text of up to 1000 characters.
            e.kind = type == QLatin1String("label") ? ElementKind::Label : ElementKind::PageNumber;
            e.text = text(o, path, "text", 1000);
        }
        e.font = readFont(o.value("font"), path / "font");
        // Horizontal and vertical flags are combined into one alignment, with "left" and "center"
        // as the fallback words.
        e.alignment = choice(o, path, "align", words::horizontal(), QStringLiteral("left")) |
                      choice(o, path, "valign", words::vertical(), QStringLiteral("center"));
        e.colour = colour(o, path, "colour", Qt::black);
    }

    // A missing font gives the shared default: empty family, 9 points, plain.
    QFont readFont(const QJsonValue& v, const Path& path) const {
        if (v.isUndefined())
            return sharedFont(QString(), 9, false, false, false);
        const QJsonObject o = object(v, path);
        keys(o, path, {"family", "size", "bold", "italic", "underline"});
        const QString family = text(o, path, "family", 64);
        // A non-printable character in the family name refuses the template before the name
        // reaches `QFont`.
        for (QChar c : family)
            if (!c.isPrint())
                refuse(path / "family", QStringLiteral("the family name holds a control character"));
        return sharedFont(family, number(o, path, "size", kMinTemplateFontSize, kMaxTemplateFontSize, 9),
                          flag(o, path, "bold", false), flag(o, path, "italic", false),
                          flag(o, path, "underline", false));
    }

    Frame readFrame(const QJsonValue& v, const Path& path) const {
        const QJsonObject o = object(v, path);
        keys(o, path, {"left", "top", "right", "bottom", "width", "colour"});
        Frame f;
        f.left = flag(o, path, "left", false);
        f.top = flag(o, path, "top", false);
        f.right = flag(o, path, "right", false);
        f.bottom = flag(o, path, "bottom", false);
        f.width = number(o, path, "width", 0, 5, 0.2);
        f.colour = colour(o, path, "colour", Qt::black);
        return f;
    }

    // `type` is already known to be a key of `shapeKinds()`, since `isShape` tested the same map.
    void readShape(const QJsonObject& o, const Path& path, const QString& type, Element& e) const {
        e.kind = ElementKind::Shape;
        e.shape = words::shapeKinds().value(type);
        e.penWidth = number(o, path, "pen", 0, 5, 0.2);
        e.penColour = colour(o, path, "colour", Qt::black);
        // A fill is set only when the key is present. `"fill": ""` still gives a white brush,
        // because an empty colour takes the fallback.
        if (o.contains(QLatin1String("fill")))
            e.brush = QBrush(colour(o, path, "fill", Qt::white));
    }

    // "png" is required base64 text of up to `kMaxTemplateBytes` characters. Decoding aborts at
    // the first character that is not base64.
    void readPicture(const QJsonObject& o, const Path& path, TemplateElement& te) {
        Element& e = te.element;
        e.kind = ElementKind::Picture;
        e.keepAspect = flag(o, path, "keepAspect", true);
        const Path at = path / "png";
        const QString encoded = text(o, path, "png", int(kMaxTemplateBytes), true);
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            refuse(at, QStringLiteral("the picture is not base64 text"));
        // The decoded byte count is tested before the header is read, so no oversized PNG ever
        // reaches `QImageReader`.
        if (decoded.decoded.size() > kMaxTemplatePictureBytes)
            refuse(at, QStringLiteral("the picture is larger than %1 bytes").arg(kMaxTemplatePictureBytes));
        te.png = decoded.decoded;
        QString why;
        const QSize size = templatePictureSize(te.png, &why);
        if (!size.isValid())
            refuse(at, why);
        // Pixels add up across all pictures from header sizes alone. Four 4096 × 4096 pictures
        // make exactly 64 Mi and pass, since only a larger total is refused; a fifth is refused.
        picturePixels_ += qint64(size.width()) * size.height();
        if (picturePixels_ > kMaxTemplatePicturePixels)
            refuse(at, tooManyPixels());
    }

    // Each picture is found again by band kind and index rather than by a pointer kept while
    // reading, which adding bands and elements could have left dangling. Any picture that fails to
    // decode refuses the template at its saved path.
    void decodePictures(ReportTemplate& t) const {
        for (const PendingPicture& p : pending_) {
            TemplateElement& te = t.bands[std::size_t(t.bandIndex(p.band))].elements[p.element];
            QString why;
            te.element.picture = decodeTemplatePicture(te.png, &why);
            if (te.element.picture.isNull())
                refuse(p.at, why);
        }
    }

    // A picture waiting to be decoded: its path text for messages, its band's kind and its index
    // in that band's elements.
    struct PendingPicture {
        QString at;
        BandKind band;
        std::size_t element;
    };

    // Running totals for one read: elements over all bands and picture pixels from PNG headers.
    QString name_;
    TemplatePictures pictures_;
    std::vector<PendingPicture> pending_;
    qint64 picturePixels_ = 0;
    int elementCount_ = 0;
    // The page's band width and body height, once the page is read.
    double width_ = 0;
    double height_ = 0;
};

// Messages name a template by its file name unless the caller gave a name.
QString displayName(const QString& path, const QString& name) {
    return name.isEmpty() ? QFileInfo(path).fileName() : name;
}

} // namespace

namespace {

// `QImageReader::size` reads only the header. A missing, zero-sized or unreadable header counts as
// "no PNG", and either side above `kMaxTemplatePictureSide` is refused: 5000 × 10 fails on its
// width.
QSize checkedSize(QImageReader& reader, QString* why) {
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        *why = QStringLiteral("the picture is no PNG image");
        return QSize();
    }
    if (size.width() > kMaxTemplatePictureSide || size.height() > kMaxTemplatePictureSide) {
        *why = QStringLiteral("the picture is larger than %1 x %1 pixels").arg(kMaxTemplatePictureSide);
        return QSize();
    }
    return size;
}

} // namespace

// The reader is told the data is PNG, so data in other image formats is not recognised as a
// picture. Only the header is read.
QSize templatePictureSize(const QByteArray& png, QString* why) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return checkedSize(reader, why);
}

// This counts the decoded images, not the headers. A template read with `HeadersOnly` has null
// pictures, which count as 0 here.
qint64 templatePicturePixels(const ReportTemplate& tmpl) {
    qint64 pixels = 0;
    for (const TemplateBand& band : tmpl.bands)
        for (const TemplateElement& te : band.elements)
            if (te.element.kind == ElementKind::Picture)
                pixels += qint64(te.element.picture.width()) * te.element.picture.height();
    return pixels;
}

// Negative sides count as 0, so an invalid `QSize` adds nothing. With 60 Mi pixels already used,
// 2048 × 2048 fits exactly and 2049 × 2048 does not.
QString pictureRoomProblem(const ReportTemplate& tmpl, QSize size) {
    const qint64 pixels = qint64(std::max(size.width(), 0)) * std::max(size.height(), 0);
    return templatePicturePixels(tmpl) + pixels > kMaxTemplatePicturePixels ? tooManyPixels() : QString();
}

// The size limits are checked from the header before `read`, so an oversized picture is refused
// without allocating its pixels. `why` is written only when a null image is returned.
QImage decodeTemplatePicture(const QByteArray& png, QString* why) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    if (!checkedSize(reader, why).isValid())
        return QImage();
    QImage image = reader.read();
    if (image.isNull())
        *why = QStringLiteral("the picture cannot be read: %1").arg(reader.errorString());
    return image;
}

// The checks run from cheapest to dearest: byte count, first line, NUL bytes, format number,
// nesting depth, JSON parse, then the Reader. Each is made before the next costs anything. The
// byte count is tested here too because callers may pass bytes not read from a file.
ReportTemplate parseReportTemplate(const QByteArray& bytes, const QString& name, TemplatePictures pictures) {
    if (bytes.size() > kMaxTemplateBytes)
        throw ReportTemplateError(
            QStringLiteral(
                "The report template \"%1\" is refused: it is larger than a template can be (%2 bytes, "
                "at most %3).")
                .arg(name)
                .arg(bytes.size())
                .arg(kMaxTemplateBytes));
    // The first line is trimmed, so a trailing "\r" from CRLF text is dropped. "Ventrix report
    // template 1\r" gives format 1, while "Ventrix report template x" fails `toInt` and is not
    // taken for a template at all.
    const qsizetype lineEnd = bytes.indexOf('\n');
    const QByteArray first = bytes.left(lineEnd < 0 ? bytes.size() : lineEnd).trimmed();
    const QByteArray magic = QByteArray(kTemplateMagic) + ' ';
    bool numbered = false;
    const int format = first.startsWith(magic) ? first.mid(magic.size()).toInt(&numbered) : 0;
    // A NUL byte anywhere refuses the file as no template.
    if (!numbered || bytes.contains('\0'))
        throw ReportTemplateError(
            QStringLiteral(
                "The file \"%1\" is not a Ventrix report template: it does not begin with the line "
                "\"%2 %3\". A template made by an older installation cannot be used; make it again "
                "in the report designer.")
                .arg(name, QLatin1String(kTemplateMagic))
                .arg(kTemplateFormat));
    // A well-formed first line with another number gets its own message naming that number.
    if (format != kTemplateFormat)
        throw ReportTemplateError(
            QStringLiteral("The report template \"%1\" has format %2, which this version "
                           "of Ventrix cannot read; make it again in the report designer.")
                .arg(name)
                .arg(format));
    // The JSON begins after the first newline. A file of one line has an empty body, which the
    // parse below refuses.
    const qsizetype body = lineEnd < 0 ? bytes.size() : lineEnd + 1;
    // Depth is measured before parsing, so a deeply nested file never reaches the JSON parser.
    if (jsonDepth(bytes, body, kMaxTemplateDepth) > kMaxTemplateDepth)
        throw ReportTemplateError(
            QStringLiteral("The report template \"%1\" is refused: it nests deeper than a "
                           "template can (more than %2 levels).")
                .arg(name)
                .arg(kMaxTemplateDepth));
    QJsonParseError error;
    // `error.offset` counts from the body, and adding `body` makes it a byte of the whole file.
    // For example, the magic line is 25 bytes plus its newline, so `body` is 26, and offset 10 is
    // reported as byte 36.
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.mid(body), &error);
    if (error.error != QJsonParseError::NoError)
        throw ReportTemplateError(
            QStringLiteral("The report template \"%1\" is damaged or cut short: %2 at byte "
                           "%3. Make it again in the report designer.")
                .arg(name, error.errorString())
                .arg(body + error.offset));
    if (!doc.isObject())
        throw ReportTemplateError(
            QStringLiteral(
                "The report template \"%1\" is refused: it holds no description {...} after its first "
                "line.")
                .arg(name));
    // A fresh Reader per call, so the running totals never carry over between templates.
    return Reader(name, pictures).read(doc.object());
}

// Existence, file type and size are checked from the file's metadata before any byte is read.
ReportTemplate readReportTemplate(const QString& path, const QString& name, TemplatePictures pictures) {
    const QString shown = displayName(path, name);
    const QFileInfo info(path);
    if (!info.exists())
        throw ReportTemplateError(QStringLiteral("The report template \"%1\" does not exist.").arg(shown));
    if (!info.isFile())
        throw ReportTemplateError(
            QStringLiteral("The report template \"%1\" is refused: it is no ordinary file.").arg(shown));
    if (info.size() > kMaxTemplateBytes)
        throw ReportTemplateError(
            QStringLiteral(
                "The report template \"%1\" is refused: it is larger than a template can be (%2 bytes, "
                "at most %3).")
                .arg(shown)
                .arg(info.size())
                .arg(kMaxTemplateBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportTemplateError(
            QStringLiteral("The report template \"%1\" cannot be read: %2.").arg(shown, file.errorString()));
    // Reading at most one byte more than allowed lets `parseReportTemplate` refuse a file that
    // grew after the size check, without reading all of it.
    return parseReportTemplate(file.read(kMaxTemplateBytes + 1), shown, pictures);
}

// Fields are visited band by band in order, and the first miss is returned. A table absent from
// `data` counts as missing, named together with the column.
QString missingTemplateColumn(const ReportTemplate& tmpl, const ReportData& data) {
    for (const TemplateBand& band : tmpl.bands)
        for (const TemplateElement& te : band.elements) {
            if (te.element.kind != ElementKind::DataField)
                continue;
            const ReportDataTable* table = data.table(te.source.table);
            if (!table || !table->hasColumn(te.source.column))
                return te.source.table + QStringLiteral(": ") + te.source.column;
        }
    return QString();
}

void checkTemplateColumns(const ReportTemplate& tmpl, const ReportData& data, const QString& name) {
    const QString missing = missingTemplateColumn(tmpl, data);
    if (missing.isEmpty())
        return;
    // The message is split at the first ": ", the one `missingTemplateColumn` put between table
    // and column.
    const qsizetype colon = missing.indexOf(QStringLiteral(": "));
    throw ReportTemplateError(
        QStringLiteral("The report template \"%1\" is refused: it names the column \"%2\", "
                       "which %3 does not have. Choose another field in the report "
                       "designer.")
            .arg(name, missing.mid(colon + 2), missing.left(colon)));
}

namespace {

// The file's path with its links resolved; a part not there (yet) is placed by the nearest folder above it
// that is. Empty when a link leads nowhere.
QString resolvedPath(const QString& file) {
    // The path is walked upward until some part exists. A part that is a link but does not exist
    // means a link leading nowhere, and reaching the root with nothing there gives empty too. For
    // example, folder/new/a.QR2 with no "new" gives the canonical folder followed by "/new/a.QR2".
    QFileInfo info(QFileInfo(file).absoluteFilePath());
    QString rest;
    while (!info.exists()) {
        if (info.isSymLink() || info.isRoot())
            return QString();
        rest = u'/' + info.fileName() + rest;
        info = QFileInfo(info.absolutePath());
    }
    return info.canonicalFilePath() + rest;
}

} // namespace

// The folder must exist as a directory. Both sides are compared with links resolved, so a link
// from inside the folder to elsewhere gives a path outside it.
QString templateNameInFolder(const QString& folder, const QString& file) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString real = resolvedPath(file);
    if (root.isEmpty() || real.isEmpty() || !QFileInfo(root).isDir())
        return QString();
    const QString relative = QDir(root).relativeFilePath(real);
    // The result is refused when it is the folder itself, climbs out of it ("../x", ".."), or
    // stays absolute, as happens on another drive. "reports/a.QR2" under the folder passes.
    if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("../")) ||
        relative == QLatin1String("..") || QDir::isAbsolutePath(relative))
        return QString();
    return relative;
}

// This makes the same checks as a full read but decodes no picture.
bool isReportTemplateFile(const QString& path, QString* why) {
    try {
        readReportTemplate(path, QString(), TemplatePictures::HeadersOnly);
        return true;
    } catch (const ReportTemplateError& e) {
        // Only `ReportTemplateError` is turned into `false`; any other exception passes to the
        // caller.
        if (why)
            *why = e.message();
        return false;
    }
}

} // namespace platform::report
