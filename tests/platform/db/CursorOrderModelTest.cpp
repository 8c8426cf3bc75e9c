// The cursor's order, ranges and nearest-key search against a plain C++ model of the same rows, with
// duplicates, blanks, letter case and a descending index: the keyset navigation must agree with it.
#include "TableFixture.h"

#include <algorithm>
#include <random>

namespace platform::db::test {

namespace {

struct Row {
    int id;
    // std::nullopt is a blank Group, written by leaving the field unset.
    std::optional<QString> group; // blank when empty
    std::optional<double> value;
};

// A blank sorts before every value; text compares ignoring ASCII case, as the index does.
int compareGroup(const std::optional<QString>& a, const std::optional<QString>& b) {
    // If a or b is blank: both blank give 0, a alone blank gives 0 - 1 = -1, b alone blank gives
    // 1.
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return a->compare(*b, Qt::CaseInsensitive);
}

int compareValue(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b)
        return int(bool(a)) - int(bool(b));
    return *a < *b ? -1 : *a > *b ? 1 : 0;
}

// Index "ByGroup": Group (case-insensitive), then IDNumber.
bool byGroup(const Row& x, const Row& y) {
    const int c = compareGroup(x.group, y.group);
    // IDNumber breaks ties, so the order is total and duplicate groups such as alpha and Alpha
    // still give one expected sequence.
    return c != 0 ? c < 0 : x.id < y.id;
}

// Index "ByValueDesc": Value descending, then IDNumber descending.
bool byValueDesc(const Row& x, const Row& y) {
    const int c = compareValue(x.value, y.value);
    // Testing c > 0 reverses the value order, which also puts blank values last; ties go by id,
    // descending as well.
    return c != 0 ? c > 0 : x.id > y.id;
}

QList<int> ids(const std::vector<Row>& rows) {
    QList<int> out;
    for (const Row& r : rows)
        out.append(r.id);
    return out;
}

} // namespace

// 120 rows of seeded random data, kept both in the table and in rows, which the tests sort as the
// model.
class CursorOrderModelTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        TableDef def;
        def.name = "Model.DB";
        def.fields = {field("IDNumber", FieldKind::Long), field("Group", FieldKind::Alpha, 10),
                      field("Value", FieldKind::Number)};
        def.primaryKey = {"IDNumber"};
        IndexDef g;
        g.name = "ByGroup";
        g.fields = {"Group"};
        g.caseInsensitive = true;
        IndexDef v;
        v.name = "ByValueDesc";
        v.fields = {"Value"};
        v.descending = true;
        def.indexes = {g, v};
        create(def);
        t = open("Model.DB");
        // The fixed seed gives every run the same rows and the same append order.
        std::mt19937 random(20240601);
        const QStringList groups = {"alpha", "Alpha", "beta", "BETA", "gamma", "Delta"};
        for (int id = 1; id <= 120; ++id) {
            Row r{id, std::nullopt, std::nullopt};
            // About four rows in five get a group; the groups come in pairs that differ only in
            // case, so the case-insensitive index must treat each pair as equal.
            if (random() % 5 != 0)
                r.group = groups[int(random() % groups.size())];
            if (random() % 4 != 0)
                r.value = double(random() % 7);
            rows.push_back(r);
        }
        // Shuffling makes the append order differ from id order, so index order cannot come from
        // insertion order.
        std::shuffle(rows.begin(), rows.end(), random);
        for (const Row& r : rows) {
            t->Append();
            t->FieldByName("IDNumber").setAsInteger(r.id);
            if (r.group)
                t->FieldByName("Group").setAsString(*r.group);
            if (r.value)
                t->FieldByName("Value").setAsFloat(*r.value);
            ASSERT_TRUE(t->Post());
        }
    }

    // Reads the ids from First to Eof under the current index, filter and range.
    QList<int> forward() {
        QList<int> out;
        for (t->First(); !t->Eof(); t->Next())
            out.append(t->FieldByName("IDNumber").AsInteger());
        return out;
    }
    QList<int> backward() {
        QList<int> out;
        for (t->Last(); !t->Bof(); t->Prior())
            out.prepend(t->FieldByName("IDNumber").AsInteger());
        return out;
    }
    // Sorts a copy, so rows keeps its order for the next call.
    std::vector<Row> sorted(bool (*less)(const Row&, const Row&)) const {
        std::vector<Row> out = rows;
        std::sort(out.begin(), out.end(), less);
        return out;
    }

    std::unique_ptr<Table> t;
    std::vector<Row> rows;
};

TEST_F(CursorOrderModelTest, ScansFollowTheModelInBothDirections) {
    const QList<std::pair<QString, bool (*)(const Row&, const Row&)>> orders = {{"ByGroup", byGroup},
                                                                                {"ByValueDesc", byValueDesc}};
    for (const auto& [index, less] : orders) {
        SCOPED_TRACE(index.toStdString());
        t->setIndexName(index);
        const QList<int> expected = ids(sorted(less));
        EXPECT_EQ(forward(), expected);
        EXPECT_EQ(backward(), expected);
        EXPECT_EQ(t->RecordCount(), int(rows.size()));
    }
}

TEST_F(CursorOrderModelTest, NearestAndRangesFollowTheModel) {
    t->setIndexName("ByGroup");
    const std::vector<Row> order = sorted(byGroup);
    for (const QString& probe : QStringList{"a", "ALPHA", "b", "beta", "c", "zzz", ""}) {
        SCOPED_TRACE(probe.toStdString());
        // An empty probe means a blank key: std::nullopt in the model and a null QVariant for the
        // cursor.
        const std::optional<QString> key = probe.isEmpty() ? std::nullopt : std::optional<QString>(probe);
        // The nearest row is the first in index order whose group is at or after the key; for
        // example, b lands on the lowest-id beta or BETA row, and a blank probe lands on the first
        // row.
        auto first = std::find_if(order.begin(), order.end(),
                                  [&](const Row& r) { return compareGroup(r.group, key) >= 0; });
        t->FindNearest({probe.isEmpty() ? QVariant() : QVariant(probe)});
        // No group sorts at or after zzz, so the cursor must be at Eof on the last row of the
        // order.
        if (first == order.end()) {
            EXPECT_TRUE(t->Eof());
            EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), order.back().id);
        } else {
            EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), first->id);
        }
    }
    t->SetRange({"ALPHA"}, {"beta"});
    std::vector<Row> inRange;
    // These bounds use a different letter case from the SetRange call, so the match rests on the
    // case-insensitive compare.
    for (const Row& r : order)
        if (r.group && compareGroup(r.group, QString("alpha")) >= 0 &&
            compareGroup(r.group, QString("BETA")) <= 0)
            inRange.push_back(r);
    EXPECT_EQ(forward(), ids(inRange));
    EXPECT_EQ(backward(), ids(inRange));
    EXPECT_EQ(t->RecordCount(), int(inRange.size()));
}

// On the descending index a range runs from the higher value to the lower, so 5 to 2 keeps values
// 5 down to 2, and the filter then drops ids up to 60.
TEST_F(CursorOrderModelTest, DescendingRangeAndFilterTogether) {
    t->setIndexName("ByValueDesc");
    t->SetRange({5.0}, {2.0});
    t->setFilter("IDNumber > 60");
    t->setFiltered(true);
    std::vector<Row> expected;
    for (const Row& r : sorted(byValueDesc))
        if (r.value && *r.value <= 5 && *r.value >= 2 && r.id > 60)
            expected.push_back(r);
    EXPECT_EQ(forward(), ids(expected));
    EXPECT_EQ(backward(), ids(expected));
}

namespace {

// A row's place against a range bound in an index's order: negative before, 0 at, positive after. The
// bound may be shorter than the key; an empty bound is no bound.
using KeyOrder = int (*)(const Row& r, const QVariantList& bound);

// A null QVariant bound is a blank key.
std::optional<QString> groupOf(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}
std::optional<double> valueOf(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

int againstByGroup(const Row& r, const QVariantList& bound) {
    // An empty bound compares as 0 and limits nothing; a row with group beta against the bound
    // alpha gives a positive result, after it.
    int c = bound.isEmpty() ? 0 : compareGroup(r.group, groupOf(bound[0]));
    // The second bound element, an id, decides only when the groups tie.
    if (c == 0 && bound.size() > 1)
        c = r.id - bound[1].toInt();
    return c;
}

int againstByValueDesc(const Row& r, const QVariantList& bound) {
    // Negated to follow the descending order: value 5 against bound 3 gives -(1) = -1, before the
    // bound.
    int c = bound.isEmpty() ? 0 : -compareValue(r.value, valueOf(bound[0]));
    // The ids are swapped for the same reason, since ties sort by id descending.
    if (c == 0 && bound.size() > 1)
        c = bound[1].toInt() - r.id;
    return c;
}

struct RangeModelCase {
    QVariantList start;
    QVariantList end;
};

} // namespace

// Ranges whose ends are blank, missing or longer than one field, on an ascending case-insensitive index and
// on a descending one: forwards, backwards and counted, they keep exactly the rows the model keeps.
TEST_F(CursorOrderModelTest, RangesWithBlankAndPartialEndsFollowTheModel) {
    // A default QVariant is a blank bound; an empty list, by contrast, is no bound at all.
    const QVariant blank;
    struct IndexCases {
        QString index;
        bool (*less)(const Row&, const Row&);
        KeyOrder against;
        QList<RangeModelCase> ranges;
    };
    // The cases include a blank-to-blank range, which keeps only blank rows, and bounds that carry
    // an id after the key.
    const QList<IndexCases> all = {
        {"ByGroup",
         byGroup,
         againstByGroup,
         {{{blank}, {blank}},
          {{blank}, {"beta"}},
          {{"beta"}, {blank}},
          {{}, {"ALPHA"}},
          {{"Beta"}, {}},
          {{"delta"}, {"DELTA"}},
          {{blank, 50}, {"alpha", 40}},
          {{"ALPHA", 30}, {"gamma", 10}},
          {{"alpha", 30}, {"alpha", 90}}}},
        {"ByValueDesc",
         byValueDesc,
         againstByValueDesc,
         {{{5.0}, {blank}},
          {{blank}, {blank}},
          {{blank}, {3.0}},
          {{}, {2.0}},
          {{4.0}, {}},
          {{3.0}, {3.0}},
          {{3.0, 60}, {1.0, 40}},
          {{6.0}, {blank, 30}}}},
    };
    for (const IndexCases& ix : all) {
        t->setIndexName(ix.index);
        const std::vector<Row> order = sorted(ix.less);
        for (const RangeModelCase& range : ix.ranges) {
            SCOPED_TRACE(QStringLiteral("%1 from (%2) to (%3)")
                             .arg(ix.index, QVariant(range.start).toStringList().join(u','),
                                  QVariant(range.end).toStringList().join(u','))
                             .toStdString());
            // The model keeps a row that is neither before the start nor after the end.
            std::vector<Row> expected;
            for (const Row& r : order)
                if (ix.against(r, range.start) >= 0 && ix.against(r, range.end) <= 0)
                    expected.push_back(r);
            t->SetRange(range.start, range.end);
            EXPECT_EQ(forward(), ids(expected));
            EXPECT_EQ(backward(), ids(expected));
            EXPECT_EQ(t->RecordCount(), int(expected.size()));
        }
        // Cleared before switching index, so the next index starts with no range.
        t->CancelRange();
    }
}

} // namespace platform::db::test
