/*
 * Builds the filter set-up preview for the engine on the current row of TBL_Engines. The
 * constructor reads that row's filter fields into the entry texts and sizes the test block from
 * the engine type's stroke. It then picks the engine's first data set in TBL_Mean and loads one
 * cylinder's curve from TBL_Measure. Loading draws the raw curve and spectrum, then runs the
 * filter and draws the filtered spectrum, the response and the filtered curve. Edits wait in
 * entries until editTimerFired validates them and reruns the filter. accept writes the entries
 * into every engine row of the same type.
 */
#include "plugins/QVNFilter/QVNFilter_SetupModel.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNFilter/QVNFilter_DataModule.h"
#include "plugins/QVNFilter/QVNFilter_SetupRules.h"

#include <cmath>
#include <exception>

namespace qvnfilter {

using platform::chart::Series;
using platform::chart::SeriesKind;
using platform::db::Table;
using platform::rtl::FloatToStr;
using platform::rtl::FormatFloat;
using platform::rtl::Round;

namespace {

// Finds a series by name, or creates it as an unsorted fast line when it is missing. The
// constructor creates the named series this way, and later draws, such as the first use of
// "Filtered (wrapped)", add theirs on demand.
Series& seriesNamed(platform::chart::Chart& chart, const QString& name) {
    for (Series& s : chart.series())
        if (s.name == name)
            return s;
    Series& s = chart.addSeries(SeriesKind::FastLine, name);
    s.sortedX = false;
    return s;
}

// True when any named field of the current row is null; the constructor then keeps the default
// entries rather than reading a partly filled set.
bool anyNull(const Table& t, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (t.FieldByName(QLatin1String(name)).IsNull())
            return true;
    return false;
}

} // namespace

FilterSetupModel::FilterSetupModel(TDM_QVNFilter& dm) : dm_(dm) {
    const Table& engines = dm_.TBL_Engines;
    engineName_ = engines.FieldByName(QStringLiteral("Name")).AsString();
    engineType_ = engines.FieldByName(QStringLiteral("EngineType")).AsString();
    engineNo_ = engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
    // The entries are read from the row only when all four numeric filter fields are filled.
    // FilterActivated is read inside the same check, so a row with one of these null keeps every
    // SetupEntries default, enabled included.
    if (!anyNull(engines, {"FilterPassbandHigh", "FilterFromDeg", "FilterToDeg", "FilterOrder"})) {
        entries.enabled = engines.FieldByName(QStringLiteral("FilterActivated")).AsBoolean();
        entries.passband =
            QString::number(engines.FieldByName(QStringLiteral("FilterPassbandHigh")).AsInteger());
        entries.fromDeg = FormatFloat(QStringLiteral("0.0"),
                                      engines.FieldByName(QStringLiteral("FilterFromDeg")).AsFloat());
        entries.toDeg =
            FormatFloat(QStringLiteral("0.0"), engines.FieldByName(QStringLiteral("FilterToDeg")).AsFloat());
        entries.order = QString::number(engines.FieldByName(QStringLiteral("FilterOrder")).AsInteger());
    }

    // A missing engine-type table or type name leaves the stroke at 2. Only a stroke of exactly 4
    // picks the 4096-sample block and the four-stroke cycle; anything else gets 2048.
    int stroke = 2;
    if (dm_.TBL_EngineTypes.Active() && dm_.TBL_EngineTypes.Locate(QStringLiteral("Name"), engineType_))
        stroke = dm_.TBL_EngineTypes.FieldByName(QStringLiteral("Stroke")).AsInteger();
    // The test block fixes the shared FFT's size for the whole dialog.
    block_ = std::make_unique<TFFTDatablock>(stroke == 4 ? 4096 : 2048);
    block_->SetFourStroke(stroke == 4);

    const QString hz = QStringLiteral("Hz @ ") + QStringLiteral("100") + QStringLiteral(" rpm");
    timeChart.bottom().title = QStringLiteral("Degrees");
    freqChart.bottom().title = hz;
    // The series are created here, before anything is drawn; every later draw finds them by name.
    seriesNamed(timeChart, QStringLiteral("Raw"));
    seriesNamed(timeChart, QStringLiteral("Filtered"));
    seriesNamed(freqChart, QStringLiteral("Raw"));
    seriesNamed(freqChart, QStringLiteral("Filtered"));
    seriesNamed(freqChart, QStringLiteral("G(f)"));

    // The first data set must be picked before the curves are loaded, because
    // updateCurvesFromDataset locates its row by measureKey_ and cylinder_. With no data set
    // nothing is drawn and the preview stays hidden.
    findFirstDataset();
    updateCurvesFromDataset();
}

FilterSetupModel::~FilterSetupModel() = default;

void FilterSetupModel::readDataSets() {
    // Cleared first, so an inactive Mean table leaves no data sets and findFirstDataset treats the
    // engine as having none.
    dataSets_.clear();
    Table& mean = dm_.TBL_Mean;
    if (!mean.Active())
        return;
    // Only this engine's means are read, in DateTimeSort order, so the front row is the first by
    // that index.
    mean.setFilter(QStringLiteral("EngineNo=") + QString::number(engineNo_));
    mean.setFiltered(true);
    mean.setIndexName(QStringLiteral("DateTimeSort"));
    for (mean.First(); !mean.Eof(); mean.Next())
        dataSets_.push_back({mean.FieldByName(QStringLiteral("MeasureKey")).AsInteger(),
                             mean.FieldByName(QStringLiteral("MeasureDate")).AsDateTime().date(),
                             mean.FieldByName(QStringLiteral("MeasureTime")).AsDateTime().time(),
                             mean.FieldByName(QStringLiteral("MeanRPM")).AsFloat(),
                             mean.FieldByName(QStringLiteral("Cylinders")).AsString()});
}

void FilterSetupModel::findFirstDataset() {
    readDataSets();
    if (dataSets_.empty()) {
        measureKey_.reset();
        return;
    }
    // The first data set's cylinder range decides the cylinder shown, which is its first cylinder;
    // e.g. "1..6" gives cylinder 1 of 1 to 6.
    measureKey_ = dataSets_.front().measureKey;
    std::tie(firstCyl_, lastCyl_) = GetCylinderRange(dataSets_.front().cylinders);
    cylinder_ = firstCyl_;
}

// A key that is not among the data sets read leaves the selection as it was.
void FilterSetupModel::selectDataSet(int measureKey) {
    for (const DataSetRow& row : dataSets_) {
        if (row.measureKey != measureKey)
            continue;
        measureKey_ = measureKey;
        std::tie(firstCyl_, lastCyl_) = GetCylinderRange(row.cylinders);
        if (cylinder_ < firstCyl_ || cylinder_ > lastCyl_)
            cylinder_ = firstCyl_;
        return;
    }
}

int FilterSetupModel::setCylinder(int cylinder) {
    // The upper bound is at least firstCyl_, so std::clamp always gets lo <= hi. A range read as 6
    // to 1 pins every cylinder to 6, while with 1 to 6 a 9 becomes 6 and a 0 becomes 1.
    cylinder_ = std::clamp(cylinder, firstCyl_, std::max(firstCyl_, lastCyl_));
    return cylinder_;
}

bool FilterSetupModel::pageChanged(bool testDataPage) {
    if (testDataPage)
        return false;
    updateCurvesFromDataset();
    return true;
}

// Shifts an angle by at most one cycle; an angle within one cycle of x0_..x1_ lands inside it.
// E.g. with 720 degrees a cycle and x0_ = -620, -700 becomes 20.
double FilterSetupModel::wrapAngle(double angle) const {
    if (angle < x0_)
        angle += block_->DegreesPerCycle;
    if (angle > x1_)
        angle -= block_->DegreesPerCycle;
    return angle;
}

// The frequency of the highest bin at 100 rpm: half the FFT size, in whole bins, times the Hz per
// bin. ValidatePassbandHigh caps the passband at this value.
double FilterSetupModel::passbandLimit() const {
    return block_->FFTSize() / 2 * HzPerBinAt100rpm(*block_);
}

void FilterSetupModel::updateCurvesFromDataset() {
    // Both flags drop first, so each failed path below leaves no curve for the filter and zoom
    // code and hides the preview.
    curveLoaded_ = false;
    previewShown_ = false;
    Table& meas = dm_.TBL_Measure;
    const bool found = measureKey_ && meas.Active() &&
                       meas.Locate(QStringLiteral("MeasureKey;CylinderNo"), {*measureKey_, cylinder_});
    // With no data set the failure is silent. A data set whose cylinder row is missing, or an
    // inactive Measure table, shows the message.
    if (!found) {
        if (measureKey_)
            platform::ui::ShowMessage(QStringLiteral("QVNFilter_setup: invalid table cursors passed in"));
        return;
    }
    // Errors from parsing or filling the curve are shown, and the load ends with both flags still
    // false.
    try {
        const std::vector<double> curve =
            curveValues(meas.FieldByName(QStringLiteral("CylinderRAW")).AsString());
        // A curve longer than the test block is refused here, never written past the block's end.
        position_ = FillDataset(*block_, curve, meas.FieldByName(QStringLiteral("RPM")).AsFloat(),
                                meas.FieldByName(QStringLiteral("TDCOffset")).AsFloat());
    } catch (const std::exception& e) {
        platform::ui::ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    curveLoaded_ = true;
    previewShown_ = true;
    // The time axis spans one cycle starting at the curve's first angle, moved back a cycle when
    // that angle is positive. E.g. d = 720 and a first angle of 100 give x0_ = -620 and x1_ = 100.
    const int d = block_->DegreesPerCycle;
    x0_ = block_->StartIndex / block_->SamplesPerDegree - position_.TDCAngle;
    if (x0_ > 0)
        x0_ -= d;
    x1_ = x0_ + d;
    timeChart.left().setRange(0, 1.05 * block_->PeakValue);
    timeChart.bottom().setRange(x0_, x1_);
    freqChart.left().setRange(0, 1.05);
    zoom_ = SetupZoom::All;

    // The raw curve is drawn from Data before any transform. The raw spectrum is drawn right after
    // the first Transform, before generateFilteredData transforms again, convolves and draws the
    // filtered spectrum from the same block.
    drawRawCurve();
    block_->Transform();
    drawSpectrum("Raw");
    generateFilteredData(true);
    drawResponse();
    drawFilteredCurve();
}

void FilterSetupModel::drawRawCurve() {
    Series& raw = seriesNamed(timeChart, QStringLiteral("Raw"));
    raw.clear();
    // Every sample is plotted at its angle from TDC, folded into the chart's cycle. The series is
    // unsorted, so the points keep sample order.
    for (int j = 0; j < block_->DataLength; ++j)
        raw.addXY(wrapAngle((block_->StartIndex + j) / block_->SamplesPerDegree - position_.TDCAngle),
                  block_->Data[j]);
}

void FilterSetupModel::drawSpectrum(const char* name) {
    Series& s = seriesNamed(freqChart, QString::fromLatin1(name));
    s.clear();
    const int half = block_->FFTSize() / 2;
    // Scaled to the largest raw magnitude, so both spectra share the response's axis.
    const double scale = block_->MaxMagnitude > 0 ? 1.0 / block_->MaxMagnitude : 1.0;
    for (int i = 0; i <= half; ++i) {
        const double re = block_->Spectrum[i];
        // The spectrum is packed: the real parts sit at 0..half and the imaginary part of bin i at
        // half + i; bins 0 and half have none. E.g. with 2048 points, bin 5 reads Spectrum[5] and
        // Spectrum[1029].
        const double im = i > 0 && i < half ? block_->Spectrum[half + i] : 0.0;
        s.addXY(i * position_.HzPerBinAt100rpm, std::sqrt(re * re + im * im) * scale);
    }
}

void FilterSetupModel::drawResponse() {
    Series& g = seriesNamed(freqChart, QStringLiteral("G(f)"));
    g.clear();
    // The passband is turned into a cutoff bin; below bin 1 the response is drawn flat at gain 1
    // instead of calling ButterworthGain. Unlike the spectra, the loop stops one bin short of
    // half.
    const int fc = CutoffBin(numberOr(entries.passband, 300), position_.HzPerBinAt100rpm);
    const int order = static_cast<int>(numberOr(entries.order, 20));
    for (int i = 0; i < block_->FFTSize() / 2; ++i)
        g.addXY(i * position_.HzPerBinAt100rpm, fc < 1 ? 1.0 : ButterworthGain(i, fc, order));
}

void FilterSetupModel::drawFilteredCurve() {
    Series& first = seriesNamed(timeChart, QStringLiteral("Filtered"));
    Series& second = seriesNamed(timeChart, QStringLiteral("Filtered (wrapped)"));
    first.clear();
    second.clear();
    const int n = block_->DataLength;
    // The filter window in sample indices around TDC. E.g. the default -20..45 degrees at 10
    // samples per degree runs from TDCIndex - 200 to TDCIndex + 450, and wrapIndex folds each
    // index into the curve.
    const qint64 from =
        position_.TDCIndex + Round(numberOr(entries.fromDeg, -20.0) * block_->SamplesPerDegree);
    const qint64 to = position_.TDCIndex + Round(numberOr(entries.toDeg, 45.0) * block_->SamplesPerDegree);
    // target starts on the first series and moves to the second at the first drop in angle; it
    // never moves back.
    Series* target = &first;
    double previous = 0;
    for (qint64 t = from; t <= to; ++t) {
        const int j = wrapIndex(t, n);
        const double angle =
            wrapAngle((block_->StartIndex + j) / block_->SamplesPerDegree - position_.TDCAngle);
        // The window runs over the chart's end: the rest is drawn from its start, not joined across it.
        if (t > from && angle < previous)
            target = &second;
        target->addXY(angle, block_->Filtered[j]);
        previous = angle;
    }
}

void FilterSetupModel::generateFilteredData(bool drawFilteredSpectrum) {
    // Without a loaded curve the block holds nothing to filter; editTimerFired and
    // updateCurvesFromDataset rely on this guard.
    if (!curveLoaded_)
        return;
    block_->Transform();
    // Unparsable entries fall back to 300 Hz, order 20 and -20..45 degrees, the same defaults that
    // drawResponse, drawFilteredCurve and accept use.
    DoConvolution(*block_, position_, numberOr(entries.passband, 300),
                  static_cast<int>(numberOr(entries.order, 20)));
    if (drawFilteredSpectrum)
        drawSpectrum("Filtered");
    block_->InverseTransform();
    ReplaceRawDataWithFiltered(*block_, position_, numberOr(entries.fromDeg, -20.0),
                               numberOr(entries.toDeg, 45.0));
}

void FilterSetupModel::validateRange() {
    const FilterRange r = ValidateFilterRange(entries.fromDeg, entries.toDeg, block_->DegreesPerCycle);
    // An invalid range is reported and the entries stay as typed; the later steps of
    // editTimerFired and zoom still use those texts.
    if (r.invalid) {
        platform::ui::ShowMessage(QStringLiteral("QVNFilter_setup: invalid filter range"));
        return;
    }
    entries.fromDeg = r.from;
    entries.toDeg = r.to;
}

void FilterSetupModel::validateOrderAndPassband() {
    // Both texts are rewritten on every call, unlike the range, which keeps the typed texts when
    // nothing changed.
    entries.order = ValidateFilterOrder(entries.order);
    entries.passband = ValidatePassbandHigh(entries.passband, passbandLimit());
}

void FilterSetupModel::orderSpinnerClicked() {
    entries.order = ValidateFilterOrder(entries.order);
}

void FilterSetupModel::editTimerFired(SetupFocus focus) {
    // busy_ stays true while the validations rewrite entries. Meanwhile entryChanged returns
    // false, so edits the dialog reports during this time do not restart the edit timer.
    busy_ = true;
    // UseDefaults counts as both an angle edit and a response edit. SetupFocus::Other selects
    // neither, yet a loaded curve is still refiltered and its filtered curve redrawn.
    const bool angles =
        focus == SetupFocus::UseDefaults || focus == SetupFocus::FromDeg || focus == SetupFocus::ToDeg;
    const bool response =
        focus == SetupFocus::UseDefaults || focus == SetupFocus::Order || focus == SetupFocus::Passband;
    // Without a data set only the range is folded into -180..180; the order and passband are left
    // as typed until accept.
    if (!hasData()) {
        const FilterRange r = SimpleValidateFilterRange(entries.fromDeg, entries.toDeg);
        entries.fromDeg = r.from;
        entries.toDeg = r.to;
    } else {
        if (angles)
            validateRange();
        if (response)
            validateOrderAndPassband();
        if (curveLoaded_) {
            // The filtered spectrum is redrawn only when the order or passband may have changed. A
            // filter-range zoom follows new angles, and any other zoom mode is kept.
            generateFilteredData(response);
            if (angles && zoom_ == SetupZoom::FilterRange)
                zoom(SetupZoom::FilterRange);
            if (response)
                drawResponse();
            drawFilteredCurve();
        }
    }
    busy_ = false;
}

void FilterSetupModel::useDefaults() {
    // FloatToStr produces the entry texts; the preview refreshes only when the caller's timer
    // fires.
    entries.enabled = false;
    entries.passband = FloatToStr(300);
    entries.fromDeg = FloatToStr(-20);
    entries.toDeg = FloatToStr(45);
    entries.order = FloatToStr(20);
}

void FilterSetupModel::zoomSamples(qint64 from, qint64 to, double axisFrom, double axisTo, SetupZoom mode) {
    const int n = block_->DataLength;
    // A window that starts before sample 0 is moved up by one curve length as a whole, so its span
    // is kept; wrapIndex then folds each index.
    if (from < 0) {
        from += n;
        to += n;
    }
    // Finds the min and max of Data over the window; the vertical axis then gets 5% of their
    // spread as a margin on each side, e.g. 10..50 gives 8..52.
    double max = 0, min = 999;
    for (qint64 t = from; t <= to; ++t) {
        const double v = block_->Data[wrapIndex(t, n)];
        max = std::max(max, v);
        min = std::min(min, v);
    }
    const double m = 0.05 * (max - min);
    timeChart.left().setRange(min - m, max + m);
    timeChart.bottom().setRange(axisFrom, axisTo);
    zoom_ = mode;
}

void FilterSetupModel::zoom(SetupZoom mode) {
    // Zooming needs the loaded block and TDC position; without a curve the call does nothing and
    // zoom_ is kept.
    if (!curveLoaded_)
        return;
    const double spd = block_->SamplesPerDegree;
    const qint64 tdc = position_.TDCIndex;
    switch (mode) {
    case SetupZoom::Ignition:
        // Ignition spans 6 degrees before to 15 after TDC, e.g. samples TDCIndex - 60 to TDCIndex
        // + 90 at 10 samples per degree.
        zoomSamples(tdc - Round(6 * spd), tdc + Round(15 * spd), -6, 15, SetupZoom::Ignition);
        break;
    case SetupZoom::Tdc:
        zoomSamples(tdc - Round(4 * spd), tdc + Round(4 * spd), -4, 4, SetupZoom::Tdc);
        break;
    case SetupZoom::FilterRange: {
        // The range is validated first, so the zoom uses the rewritten angles. The axis extends 5%
        // beyond the window, e.g. -20..45 shows -21..47.25.
        validateRange();
        const double start = numberOr(entries.fromDeg, -20.0), end = numberOr(entries.toDeg, 45.0);
        zoomSamples(tdc + Round(start * spd), tdc + Round(end * spd), 1.05 * start, 1.05 * end,
                    SetupZoom::FilterRange);
        break;
    }
    // Restores the whole cycle that was set when the curve was loaded.
    case SetupZoom::All:
        timeChart.left().setRange(0, 1.05 * block_->PeakValue);
        timeChart.bottom().setRange(x0_, x1_);
        zoom_ = SetupZoom::All;
        break;
    }
}

// All gives 0 and FilterRange gives 1, their enum values.
int FilterSetupModel::zoomMode() const {
    // Ignition and TDC are one mode.
    return zoom_ == SetupZoom::Tdc ? 2 : static_cast<int>(zoom_);
}

bool FilterSetupModel::accept() {
    // The order and passband are validated before the range, so they are rewritten even when an
    // invalid range then stops accept.
    validateOrderAndPassband();
    // With a data set the range is checked against the block's cycle; without one it is folded
    // into -180..180.
    const FilterRange r = hasData()
                              ? ValidateFilterRange(entries.fromDeg, entries.toDeg, block_->DegreesPerCycle)
                              : SimpleValidateFilterRange(entries.fromDeg, entries.toDeg);
    if (r.invalid) {
        platform::ui::ShowMessage(QStringLiteral("QVNFilter_setup: invalid filter range"));
        return false;
    }
    entries.fromDeg = r.from;
    entries.toDeg = r.to;

    Table& engines = dm_.TBL_Engines;
    // The table's filter is saved here and restored after the loop, so the caller's filter on
    // TBL_Engines comes back as it was.
    const QString oldFilter = engines.Filter();
    const bool oldFiltered = engines.Filtered();
    // The type's name goes in quoted, so it can only ever be compared with, never read as filter text.
    engines.setFilter(QStringLiteral("EngineType = ") + platform::rtl::QuotedStr(engineType_));
    engines.setFiltered(true);
    // Each row of the type is written separately. A failed row shows its message and the loop goes
    // on, so accept still returns true.
    for (engines.First(); !engines.Eof(); engines.Next())
        WriteToEngineTypeTable(engines, entries);
    engines.setFilter(oldFilter);
    engines.setFiltered(oldFiltered);
    return true;
}

void WriteToEngineTypeTable(Table& engines, const SetupEntries& entries) {
    try {
        engines.Edit();
        // The fields are 16-bit numbers: a value beyond them is refused, never cut.
        auto setInt = [&](const char* name, double value) {
            // The negated test also refuses NaN, which fails both comparisons.
            if (!(value >= -32768 && value <= 32767))
                throw platform::Exception(
                    QStringLiteral("%1 %2 is out of range").arg(QLatin1String(name)).arg(value));
            engines.FieldByName(QLatin1String(name)).setAsInteger(static_cast<int>(value));
        };
        engines.FieldByName(QStringLiteral("FilterActivated")).setAsBoolean(entries.enabled);
        // nearbyint rounds the passband and angles to the nearest whole number; under the default
        // rounding mode halves go to even, so 44.5 gives 44. The order is floored instead.
        setInt("FilterPassbandHigh", std::nearbyint(numberOr(entries.passband, 300)));
        setInt("FilterFromDeg", std::nearbyint(numberOr(entries.fromDeg, -20.0)));
        setInt("FilterToDeg", std::nearbyint(numberOr(entries.toDeg, 45.0)));
        setInt("FilterOrder", std::floor(numberOr(entries.order, 20)));
        engines.FieldByName(QStringLiteral("FilterType")).setAsString(QStringLiteral("LP"));
        engines.FieldByName(QStringLiteral("FilterWindowType")).setAsString(QStringLiteral("Butterworth"));
        setInt("FilterPassbandLow", 0);
        // A Post that reports failure becomes an exception, so it takes the same cancel-and-report
        // path.
        if (!engines.Post())
            throw platform::Exception(QStringLiteral("the row was not posted"));
    } catch (const std::exception& e) {
        // Cancel runs only when the table has left browse state, and discards the unposted edits.
        if (engines.State() != platform::db::DataSetState::Browse)
            engines.Cancel();
        platform::ui::ShowMessage(QStringLiteral("QVNFilter_Setup: WriteToEngineTypeTable ") +
                                  QString::fromUtf8(e.what()));
    }
}

} // namespace qvnfilter
