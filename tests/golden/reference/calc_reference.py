#!/usr/bin/env python3
"""Reference calculation of a golden case, on plain values.

Reads a case file (tests/golden/cases/<name>.json) and prints what the golden runner must print for
it: the cylinder results after the correction loop, the offset list, the engine means and the
error-log rows, in the order written. Usage:

    calc_reference.py CASE.json            print the expected JSON
"""

import json
import math
import sys

from numtext import (CalcError, ConvertError, FF1, FF2, div, finite, float_to_str, format_fixed,
                     mul, round_even, sqrt, str_to_float, str_to_int, trunc)

CYLINDER_RESULTS = ["Pcomp", "IgnPoint", "PCylMax", "PCylPos", "Pexp", "PmaxPcomp", "FuelMax",
                    "FuelPos", "Pmi", "Pind", "ScavPressCorr", "PCylMaxCorr", "PcompCorr"]

MEAN_OF = [("MeanPmi", "Pmi"), ("MeanPcomp", "Pcomp"), ("MeanPCylMax", "PCylMax"),
           ("MeanPCylPos", "PCylPos"), ("MeanPexp", "Pexp"), ("MeanPmaxPcomp", "PmaxPcomp"),
           ("MeanIgnPoint", "IgnPoint"), ("MeanFuelMax", "FuelMax"), ("MeanFuelPos", "FuelPos"),
           ("MeanPind", "Pind"), ("MeanRPM", "RPM"), ("MeanScavPress", "ScavPress"),
           ("MeanCylinderMult1", "CylinderMult1"), ("MeanCylinderMult2", "CylinderMult2"),
           ("MeanCylinderOffset", "CylinderOffset"), ("MeanFuelMult1", "FuelMult1"),
           ("MeanFuelMult2", "FuelMult2"), ("MeanFuelOffset", "FuelOffset")]
MEAN_OF_ISO = [("MeanPcompCorr", "PcompCorr"), ("MeanPCylMaxCorr", "PCylMaxCorr"),
               ("MeanScavPressCorr", "ScavPressCorr")]

MEAN_RESULTS = [m for m, _ in MEAN_OF] + [m for m, _ in MEAN_OF_ISO] + [
    "MeanPindACC", "MeanTDCOffset", "MeanNumRevsMeasured", "CylFloatingZero", "CylismASensor",
    "MechEff", "MeanCylinderRAW", "MeanFuelRAW", "MeanRPMAngles"]

# ISO 3046 style correction factors: (air, water) per result.
ISO_FACTORS = {"ScavPressCorr": (0.002856, 0.0022), "PCylMaxCorr": (0.002198, 0.00081),
               "PcompCorr": (0.002954, 0.00153)}


class ListExhausted(CalcError):
    """A walk over a curve found no sample that ends it."""

    def __init__(self, what):
        CalcError.__init__(self, "%s: no sample ends the walk" % what)


def num(row, name):
    """A number field as the table gives it: a blank field reads as 0."""
    v = row.get(name)
    return 0.0 if v is None else float(v)


def integer(row, name):
    v = row.get(name)
    return 0 if v is None else int(v)


def flag(row, name):
    return bool(row.get(name))


def text(row, name):
    v = row.get(name)
    return "" if v is None else str(v)


def values(lst):
    return [str_to_float(s) for s in lst]


class Bounded:
    """Counts the steps of a walk that only the data ends; past the list length it raises."""

    def __init__(self, n, what):
        self.left = n
        self.what = what

    def step(self):
        self.left -= 1
        if self.left < 0:
            raise ListExhausted(self.what)


# ---------------------------------------------------------------------------------------------
# List helpers

def find_max_value(lst):
    vals = values(lst)
    n = len(vals)
    mx, index = 0.0, 0
    for i, v in enumerate(vals):
        if v > mx:
            mx, index = v, i
    if n == 0:
        return mx, index
    # The run of equal maxima that starts at Index. A walk that comes back to its start has met no other
    # value: the whole list is the run, from Index to the sample before it.
    last = index
    nxt = (index + 1) % n
    while vals[nxt] == mx:
        if nxt == index:
            last = index + n - 1
            break
        last = nxt
        nxt = (nxt + 1) % n
    if last != index:
        index = index + trunc((last - index) / 2)
    return mx, index


def find_max_abs_index(lst):
    best, result = 0.0, 0
    for i, v in enumerate(values(lst)):
        if abs(v) > best:
            best, result = abs(v), i
    return result


def find_zero_angle_index(lst):
    best, result = 99999.0, 0
    for i, v in enumerate(values(lst)):
        if abs(v) < best:
            best, result = abs(v), i
    return result


def smoothing_fit_samples(ang, lo, e, step):
    """The samples whose points the fit of a smoothing piece takes: from the widened start lo up to the
    sample e, `step` apart; after each point n := n + 1, and n := 0 when n + j * step then reaches N."""
    n = len(ang)
    taken = []
    j = 0
    while ang[(lo + j * step) % n] <= ang[e] and j <= 28:
        j += 1
        idx = lo + j * step
        if idx > n - 1:
            idx = 0
        taken.append(idx)
        lo += 1
        if lo + j * step >= n:  # tested after the increment
            lo = 0
    return taken


# ---------------------------------------------------------------------------------------------
# Least squares, polynomial kind (Chebyshev basis on x scaled to -1 .. 1)

def least_squares_poly(xs, ys, nterms):
    """Coefficients of the ordinary power series; all zero when the fit fails."""
    coef = [0.0] * 6
    npts = len(xs)
    error = 0
    if npts < 2:
        error = 1
    if nterms <= 0:
        error = 2
    if npts < nterms:
        error = 3
    if error:
        return coef
    xmin, xmax = min(xs), max(xs)
    q = div(2.0, xmax - xmin)
    p = -(xmin + xmax) * q / 2
    basis = []
    for x in xs:
        xp = p + q * x
        row = [1.0]
        if nterms > 1:
            row.append(xp)
        while len(row) < nterms:
            row.append(2 * xp * row[-1] - row[-2])
        basis.append(row)
    a = [[0.0] * nterms for _ in range(nterms)]
    b = [0.0] * nterms
    for r in range(nterms):
        for c in range(nterms):
            s = 0.0
            for i in range(npts):
                s += basis[i][r] * basis[i][c]
            a[r][c] = s
        s = 0.0
        for i in range(npts):
            s += basis[i][r] * ys[i]
        b[r] = s
    cheb = solve(a, b, nterms)
    if cheb is None:
        return coef
    # Chebyshev series in x' -> power series in x' -> power series in x = (x' - p) / q.
    tpoly = [[1.0], [0.0, 1.0]]
    while len(tpoly) < nterms:
        prev, prev2 = tpoly[-1], tpoly[-2]
        nxt = [0.0] * (len(prev) + 1)
        for k, v in enumerate(prev):
            nxt[k + 1] += 2 * v
        for k, v in enumerate(prev2):
            nxt[k] -= v
        tpoly.append(nxt)
    d = [0.0] * nterms
    for k in range(nterms):
        for m, v in enumerate(tpoly[k]):
            d[m] += cheb[k] * v
    for m in range(nterms):
        for j in range(m + 1):
            coef[j] += d[m] * math.comb(m, j) * p ** (m - j) * q ** j
    for c in coef:
        finite(c)
    return coef


def solve(a, b, n):
    if n == 1:
        if abs(a[0][0]) < 1e-7:
            return None
        return [div(b[0], a[0][0])]
    for k in range(n):
        piv, best = k, abs(a[k][k])
        for r in range(k + 1, n):
            if abs(a[r][k]) > best:
                piv, best = r, abs(a[r][k])
        if piv != k:
            a[k], a[piv] = a[piv], a[k]
            b[k], b[piv] = b[piv], b[k]
        elif abs(a[k][k]) < 1e-7:
            return None
        for r in range(k + 1, n):
            if abs(a[r][k]) >= 1e-7:
                f = -a[r][k] / a[k][k]
                for c in range(k, n):
                    a[r][c] += f * a[k][c]
                b[r] += f * b[k]
    if abs(a[n - 1][n - 1]) < 1e-7:
        return None
    x = [0.0] * n
    for i in range(n - 1, -1, -1):
        s = b[i]
        for j in range(i + 1, n):
            s -= a[i][j] * x[j]
        x[i] = div(s, a[i][i])
    return x


def spacing(samples, parts):
    """Sample distance of fit points: samples / parts rounded, at least enough to span them."""
    step = round_even(samples / parts)
    if step * parts < samples:
        step += 1
    return step if step != 0 else 1


def poly(coef, x, nterms):
    s = 0.0
    xp = 1.0
    for k in range(nterms):
        s += coef[k] * xp
        xp *= x
    return s


# ---------------------------------------------------------------------------------------------

class Reference:
    def __init__(self, case):
        self.case = case
        self.first_gen = bool(case["firstGenDatalogger"])
        self.general = case.get("general") or {}
        self.et = case["engineType"]
        self.eng = case["engine"]
        self.variables = {v["VarName"]: v for v in case.get("variables") or []}
        self.channels = case.get("engineChannels") or []
        self.mean = dict(case["mean"])
        call = case["call"]
        self.call = call
        self.tdc_list = list(call.get("TDCOffsetList") or [])
        self.open_key = int(call.get("OpenMeasureKey") or 0)
        mean_key = self.mean["MeasureKey"]
        self.rows = []
        for c in case["cylinders"]:
            row = dict(c)
            row.setdefault("MeasureKey", mean_key)
            self.rows.append(row)
        self.errlog = []
        self.stroke = integer(self.et, "Stroke")
        self.trace = None

    def log(self, unit, routine, message, criticality):
        # The error log keeps its texts in fields of 20, 25 and 255 characters.
        self.errlog.append({"unit": unit[:20], "routine": routine[:25], "message": message[:255],
                            "criticality": criticality})

    # -- Crank geometry and raw-pressure conversion -----------------------------------------------

    def offset_line(self, cyl_no):
        if cyl_no - 1 < 0 or cyl_no - 1 >= len(self.tdc_list):
            raise CalcError("List index out of bounds (%d)" % (cyl_no - 1))
        try:
            return str_to_float(self.tdc_list[cyl_no - 1])
        except ConvertError:
            return 0.0  # an offset line that is not a number counts as 0

    def generate_crank(self, cyl_no, row, offset_source, pressure):
        angles, piston = [], []
        try:
            self._generate_crank(cyl_no, row, offset_source, pressure, angles, piston)
        except IndexError:
            self.log("QVNW_Calculate", "GenerateCrankAndPistonPosArray",
                     "List index out of bounds (0) Check System Setup for Engine Types", 0)
        except CalcError as e:
            self.log("QVNW_Calculate", "GenerateCrankAndPistonPosArray",
                     str(e) + " Check System Setup for Engine Types", 0)
        return angles, piston

    def _generate_crank(self, cyl_no, row, offset_source, pressure, angles, piston):
        n = len(pressure)
        d = 180.0 * self.stroke
        step = d / n if n > 0 else 0.0
        r = integer(self.et, "CylStroke") / 2.0
        length = float(integer(self.et, "ConnectingRod"))
        if offset_source == 1:
            _, k = find_max_value(pressure)
            offset = self.offset_line(cyl_no) - k * step
            while offset < 0:
                offset += 360
            while offset > 360:
                offset -= 360
            self.tdc_list[cyl_no - 1] = FF1(offset)
        elif offset_source == 2:
            offset = self.offset_line(cyl_no)
        else:
            offset = num(row, "TDCOffset")
        for i in range(n):
            a = i * step + offset
            while a > d / 2:
                a -= d
            while a < -d / 2:
                a += d
            angles.append(FF2(a))
            theta = a * math.pi / 180
            x = length + r - r * math.cos(theta) - sqrt(length * length - (r * math.sin(theta)) ** 2)
            piston.append(FF2(x))
        if self.stroke == 4:
            z = find_zero_angle_index(angles)
            h = z + n // 2
            if h > n - 1:
                h -= n
            if str_to_float(pressure[h]) > str_to_float(pressure[z]):
                for _ in range(n // 2):
                    angles[z], angles[h] = angles[h], angles[z]
                    z = (z + 1) % n
                    h = (h + 1) % n

    def convert_data(self, angles, pressure, fuel, with_fuel, row):
        n_revs = integer(row, "NumRevsMeasured")
        pscav = num(row, "ScavPress")
        m1 = num(row, "CylinderMult1")
        m2 = num(row, "CylinderMult2")
        offset = num(row, "CylinderOffset")
        f1 = num(row, "FuelMult1")
        f2 = num(row, "FuelMult2")
        f_offset = num(row, "FuelOffset")
        floating = flag(row, "CylFloatingZero")
        ma = flag(row, "CylismASensor")
        if m1 == 0:
            m1 = 1.0
        older = m2 == 0
        if older:
            m2 = num(row, "CylinderMult")
            floating = True
            ma = False
        if pressure:
            try:
                self._convert_pressure(angles, pressure, n_revs, pscav, m1, m2, offset, floating,
                                       ma, older)
            except ConvertError as e:
                self.log("QVNW_Calculate", "Convertdata",
                         "Cannot calculate data " + str(e)
                         + ". Check system setup and regional settings (use . as desimal seperator)", 1)
        if with_fuel and fuel:
            for i, f in enumerate(fuel):
                if self.first_gen:
                    v = div(mul(float(str_to_int(f)), f1), n_revs)
                else:
                    v = div(str_to_float(f), f1)
                v = v - f_offset
                if v < 0:
                    v = 0.0
                fuel[i] = FF1(v * f2)

    def _convert_pressure(self, angles, pressure, n_revs, pscav, m1, m2, offset, floating, ma,
                          older):
        n = len(pressure)
        start = find_max_abs_index(angles)
        s = 0.0
        for k in range(10):
            s += str_to_float(pressure[(start + k) % n])
        if self.first_gen:
            z = float(round_even(s / 10))
            if z > 25 * n_revs:
                self.log("QVNW_Calculate", "ConvertData", "MinCyl value to high.", 0)
                z = float(13 * n_revs)
        else:
            z = s / 10
            if z < 2.5:
                if ma:
                    if z > 0.8:
                        self.log("QVNW_Calculate", "ConvertData", "MinCyl value to high.", 0)
                        z = 0.5
                elif z > 0.5:
                    self.log("QVNW_Calculate", "ConvertData", "MinCyl value to high.", 0)
                    z = 0.125
        if not floating:
            z = 0.0
        for i in range(n):
            s = str_to_float(pressure[i])
            if ma:
                if floating:
                    p = div(div(s - z, m1) - offset, m2) + pscav
                else:
                    p = div(div(s, m1) - offset, m2)
            else:
                if floating:
                    p = mul(div(s - z, m1) - offset, m2)
                    if older and s > 2.5:
                        p = div(p, n_revs)
                    elif self.first_gen:
                        p = div(p, n_revs)
                    else:
                        p = p * 1000
                    p = p + pscav
                else:
                    p = mul(div(s, m1) - offset, m2)
                    p = div(p, n_revs) if self.first_gen else p * 1000
            finite(p)
            if p < 0:
                p = 0.0
            pressure[i] = FF2(p)

    # -- Cylinder results -------------------------------------------------------------------------

    def compression_curve(self, angles, comp):
        n = len(angles)
        ang = values(angles)
        if flag(self.et, "EarlyIgnPoint"):
            start, end = -14.5, -8.0
        elif flag(self.et, "LateIgnPoint"):
            start, end = -8.5, -2.0
        else:
            start, end = -10.5, -4.0
        i = find_zero_angle_index(angles)
        k = 0
        walk = Bounded(n, "compression window")
        while ang[i] > start:
            walk.step()
            i = i - 1 if i > 0 else n - 1
            k += 1
        start_index = i
        step = spacing(k, 14)
        comp_vals = values(comp)
        xs, ys = [], []
        b = start_index
        while ang[b] <= end and len(xs) < 15:
            b = b + step
            if b > n - 1:
                b -= n
            xs.append(ang[b])
            ys.append(comp_vals[b])
        m = len(xs)
        for j in range(1, m + 1):
            xs.append(-xs[m - j])
            ys.append(ys[m - j])
        coef = least_squares_poly(xs, ys, 5)
        for idx in range(n):
            comp[idx] = "0.0"
        end_index = start_index  # set by the first line below: the start lies before -start
        idx = start_index
        walk = Bounded(n, "compression curve")
        while ang[idx] < -start:
            walk.step()
            comp[idx] = FF2(poly(coef, ang[idx], 5))
            end_index = idx
            idx = (idx + 1) % n
        return coef[0], start_index, end_index

    def find_ignition_point(self, angles, pressure):
        n = len(angles)
        comp = list(pressure)
        pcomp, start_index, end_index = self.compression_curve(angles, comp)
        slope = list(comp)
        diff = list(comp)
        step = 180.0 * self.stroke / n
        pv = values(pressure)
        cv = values(comp)
        i = start_index
        while i != end_index:
            j = (i + 1) % n
            g = math.degrees(math.atan(div(pv[j] - pv[i], step)))
            h = math.degrees(math.atan(div(cv[j] - cv[i], step)))
            slope[i] = FF1(g)
            diff[i] = FF1(g - h)
            i = j
        dv = values(diff)
        sv = values(slope)
        if self.stroke == 2:
            i = end_index - 1
            if i < 0:
                i = n - 1
            walk = Bounded(n, "ignition search")
            while True:
                if dv[i] < 40:
                    total, top = 0.0, 0.0
                    for m in range(5):
                        k = i - m
                        if k < 0:
                            k = n - 1
                        total += dv[k]
                        top = max(top, dv[k])
                    if not (total >= 40 and top >= 40):
                        break
                walk.step()
                i = i - 1 if i > 0 else n - 1
            ign_index = (i + 1) % n
        elif self.stroke == 4:
            ign_index = self._four_stroke_ignition(pv, dv, sv, start_index, end_index, step, n)
        else:
            ign_index = end_index
        ign_point = str_to_float(angles[ign_index])
        if ign_point < -20 or ign_point > 20:
            ign_point = 0.0
        return pcomp, ign_point, ign_index, start_index, end_index

    @staticmethod
    def _four_stroke_ignition(pv, dv, sv, start_index, end_index, step, n):
        t = start_index
        steps = 0
        best = start_index
        lowest = 1e99
        last = (end_index - 1) % n
        while True:
            while True:  # (a) advance, then test
                t = (t + 1) % n
                steps += 1
                if dv[t] > 20 or steps > 100 or t == last:
                    break
            if steps > 100 or t == last:
                break
            total = 0.0
            for m in range(5):  # (b)
                total += dv[(t + m) % n]
            if total < 60:
                continue
            if pv[t] < lowest:  # (c)
                lowest, best = pv[t], t
            u = t  # (d) test, then advance
            while ((sv[u] >= sv[(u - 1) % n] or sv[u] > 0) and u != last and steps <= 100):
                u = (u + 1) % n
                steps += 1
            if steps > 100 or u == last:
                break
            w = round_even(4 / step)  # (e)
            if w > 0 and any(sv[(t + m) % n] > 0 for m in range(1, w + 1)):
                t = u
                continue
            break
        return best

    def index_at_or_above(self, ang, a):
        n = len(ang)
        i = n - 1
        walk = Bounded(n, "smoothing index")
        while ang[i] > a:
            walk.step()
            i = i - 1 if i > 0 else n - 1
        walk = Bounded(n, "smoothing index")
        while ang[i] < a:
            walk.step()
            i = (i + 1) % n
        return i

    def smooth_curve(self, angles, pressure, ign_point, pcyl_pos):
        n = len(angles)
        ang = values(angles)
        a1 = ign_point + 0.5
        if ign_point > 6:
            a2, a3, a4 = pcyl_pos - 2.5, pcyl_pos + 4, ign_point + 20
        else:
            a2, a3, a4 = pcyl_pos - 5, pcyl_pos + 5, ign_point + 25
        widen = [0, 2, 2, 4]
        marks = [self.index_at_or_above(ang, a) for a in (a1, a2, a3, a4)]
        for k in range(3):
            lo = marks[k] - widen[k]
            if lo < 0:
                lo += n
            e = marks[k + 1] + widen[k + 1]
            if e > n - 1:
                e -= n
            f = e - lo
            if -3 <= f <= -1:
                f = -f
            elif f < 0:
                f += n
            if f < 4:
                continue
            pv = values(pressure)
            taken = smoothing_fit_samples(ang, lo, e, spacing(f, 28))
            coef = least_squares_poly([ang[i] for i in taken], [pv[i] for i in taken], 3)
            i = marks[k]
            walk = Bounded(n, "smoothing piece")
            while ang[i] < ang[marks[k + 1]]:
                walk.step()
                pressure[i] = FF2(poly(coef, ang[i], 3))
                i = (i + 1) % n

        def p(i):
            return str_to_float(pressure[i % n])

        def put(i, v):
            pressure[i % n] = FF2(v)

        for m in marks:
            put(m - 1, (p(m - 2) + p(m)) / 2)
            put(m, (p(m - 1) + p(m + 1)) / 2)
            put(m + 1, (p(m) + p(m + 2)) / 2)

    def calculate_pmi(self, piston, pressure):
        n = len(pressure)
        x = values(piston)
        p = values(pressure)
        s = 0.0
        for i in range(1, n):
            s += (p[i - 1] + p[i]) / 2 * (x[i] - x[i - 1])
        if n > 0:
            s += (p[n - 1] + p[0]) / 2 * (x[0] - x[n - 1])
        return div(s, float(integer(self.et, "CylStroke"))) + 0.1

    def calculate_cylinder_data(self, row, cyl_no, with_fuel, offset_source):
        """One pass; the row's stored fields change only where the calculation posts."""
        self.trace = {"StartIndex": -1, "EndIndex": -1, "IgnIndex": -1}
        pressure = list(row.get("CylinderRAW") or [])
        fuel = list(row.get("FuelRAW") or []) if with_fuel else []
        angles, piston = self.generate_crank(cyl_no, row, offset_source, pressure)
        self.convert_data(angles, pressure, fuel, with_fuel, row)
        buf = dict(row)  # the edit buffer
        if self.stroke == 4 and flag(self.et, "CurveSmoothing") and integer(row, "MeasureKey") > 0:
            pcomp, ign_point, _, _, _ = self.find_ignition_point(angles, pressure)
            buf["Pcomp"], buf["IgnPoint"] = pcomp, ign_point
            pmax, k = find_max_value(pressure)
            buf["PCylMax"], buf["PCylPos"] = pmax, str_to_float(angles[k])
            self.smooth_curve(angles, pressure, buf["IgnPoint"], buf["PCylPos"])
        pmax, k = find_max_value(pressure)
        pcomp, ign_point, ign_index, start_index, end_index = self.find_ignition_point(angles,
                                                                                      pressure)
        self.trace = {"StartIndex": start_index, "EndIndex": end_index, "IgnIndex": ign_index}
        buf["Pcomp"], buf["IgnPoint"] = pcomp, ign_point
        ang = values(angles)
        n = len(angles)
        if ang[k] - 5 < ign_point:
            pv = values(pressure)
            pmax = 0.0
            j = ign_index
            walk = Bounded(n, "maximum re-search")
            while ang[j] < 20:
                walk.step()
                j = (j + 1) % n
                if pv[j] > pmax:
                    pmax, k = pv[j], j
        buf["PCylMax"] = pmax
        buf["PCylPos"] = ang[k]
        j = find_zero_angle_index(angles)
        walk = Bounded(n, "expansion pressure")
        while ang[j] < 40:
            walk.step()
            j = (j + 1) % n
        buf["Pexp"] = str_to_float(pressure[j])
        buf["PmaxPcomp"] = buf["PCylMax"] - buf["Pcomp"]
        if with_fuel:
            fmax, fk = find_max_value(fuel)
            buf["FuelMax"], buf["FuelPos"] = fmax, ang[fk]
        else:
            buf["FuelMax"], buf["FuelPos"] = 0.0, 0.0
        pmi = self.calculate_pmi(piston, pressure)
        buf["Pmi"] = pmi
        dia = float(integer(self.et, "CylDiameter"))
        volume = dia * dia * float(integer(self.et, "CylStroke"))
        buf["Pind"] = finite(div(volume * 1e-9 * 100 * math.pi * pmi * num(buf, "RPM"),
                                 120.0 * self.stroke))
        row.update(buf)  # post
        if flag(self.eng, "ISOCorrectionActivated"):
            self.iso_correction(row, pcomp)

    def iso_correction(self, row, pcomp):
        missing = []
        quantities = {}
        for setting, reference in (("ISOAirInletTemp", 25.0), ("ISOWaterInletTemp", 25.0),
                                   ("ScavAirVariable", 0.0)):
            name = text(self.eng, setting)
            if name == "":
                missing.append(setting)
                quantities[setting] = reference
            else:
                if name not in self.variables:
                    raise CalcError("Field '%s' not found" % name)
                quantities[setting] = num(row, name)
        ta = quantities["ISOAirInletTemp"]
        tw = quantities["ISOWaterInletTemp"]
        given = {"ScavPressCorr": quantities["ScavAirVariable"], "PCylMaxCorr": num(row, "PCylMax"),
                 "PcompCorr": pcomp}
        for field, value in given.items():
            a, b = ISO_FACTORS[field]
            row[field] = finite(value + (value + 1) * (ta - 25) * a + (value + 1) * (tw - 25) * b)
        if missing:
            self.log("QVNW_Calculate", "CalculateCylinderData",
                     "ISO correction: no variable set for " + ", ".join(missing)
                     + ". The reference value is used.", 0)

    # -- TDC plausibility correction --------------------------------------------------------------

    def check_ind_power_2stroke(self, row, cylinders):
        rpm = num(row, "RPM")
        pind = num(row, "Pind")
        pexp = div(num(self.et, "MCRPower"), cylinders) * 0.94 * div(rpm, num(self.et, "MCRRpm")) ** 3
        if 0.8 * pexp <= pind <= 1.2 * pexp:
            return True, None
        t = div(360.0, integer(self.eng, "RpmPulsesPerRev"))
        o = num(row, "TDCOffset")
        if pind < 0.8 * pexp:
            o = o + t
            if o > 360:
                o -= 360
        else:
            o = o - t
            if o < 0:
                o += 360
        return False, o

    def check_ind_power_4stroke(self, row, cylinders):
        pos = num(row, "PCylPos")
        if 5 <= pos <= 25:
            return True, None
        d = div(720.0, cylinders)
        o = num(row, "TDCOffset")
        if pos > 25:
            o = o - d
            if o < 0:
                o += 360
        else:
            o = o + d
            if o > 360:
                o -= 360
        return False, o

    def correction_loop(self, row, cyl_no, with_fuel, offset_source):
        passes = 0
        cylinders = integer(self.et, "NoOfCylinders")
        while True:
            self.calculate_cylinder_data(row, cyl_no, with_fuel, offset_source)
            if not (flag(self.et, "CheckIndPower") and integer(row, "MeasureKey") >= 1):
                break
            if self.stroke not in (2, 4):
                break  # no check exists for another stroke (the set-up refuses one)
            if self.stroke == 2:
                ok, moved = self.check_ind_power_2stroke(row, cylinders)
            else:
                ok, moved = self.check_ind_power_4stroke(row, cylinders)
            passes += 1
            if ok:
                break
            if passes >= 5:
                break  # the last failed check keeps the offset the results were made with
            row["TDCOffset"] = moved
        return passes

    # -- Engine means -----------------------------------------------------------------------------

    def get_value_text(self, row, var_name):
        if var_name not in self.variables:
            self.log("CorvelVar", "GetValue",
                     'Tab_VarConfig.FindKey or Tab_Meas.FindField failed for "%s"' % var_name, 1)
            return "0"
        var = self.variables[var_name]
        decimals = integer(var, "InstDecimals")
        return format_fixed(max(decimals, 0), num(row, var_name))

    def calculate_mean_data(self):
        key = self.mean["MeasureKey"]
        rows = sorted((r for r in self.rows if r.get("MeasureKey") == key),
                      key=lambda r: integer(r, "CylinderNo"))
        n = len(rows)
        sums = {m: 0.0 for m, _ in MEAN_OF + MEAN_OF_ISO}
        iso = flag(self.eng, "ISOCorrectionActivated")
        revs = 0
        cyl_sum, fuel_sum, rpm_sum = [], [], []
        rpm_angles = flag(self.general, "IncludeRPMAngles")

        def add_line(target, k, sample_text):
            if k >= len(target):
                target.append(sample_text)
            else:
                target[k] = float_to_str(str_to_float(target[k]) + str_to_float(sample_text))

        for row in rows:
            for m, f in MEAN_OF:
                sums[m] += num(row, f)
            if iso:
                for m, f in MEAN_OF_ISO:
                    sums[m] += num(row, f)
            revs += integer(row, "NumRevsMeasured")
            raw = list(row.get("CylinderRAW") or [])
            fuel = list(row.get("FuelRAW") or [])
            angles, _ = self.generate_crank(integer(row, "CylinderNo"), row, 0, raw)
            z = find_zero_angle_index(angles)
            for k in range(len(raw)):
                add_line(cyl_sum, k, raw[(z + k) % len(raw)])
            for k in range(len(fuel)):
                add_line(fuel_sum, k, fuel[(z + k) % len(fuel)])
            lines = row.get("RPMAngles") or []
            if rpm_angles and n > 1 and lines:
                for j, line in enumerate(lines):
                    add_line(rpm_sum, max(j - 1, 0), line)
        channel_values = []
        if not self.first_gen:
            channel_values = self.channel_means(rows)
        if n == 0:
            return
        m = self.mean
        for name, _ in MEAN_OF:
            m[name] = sums[name] / n
        if iso:
            for name, _ in MEAN_OF_ISO:
                m[name] = sums[name] / n
        m["MeanPindACC"] = sums["MeanPind"]
        m["MeanTDCOffset"] = 0.0
        m["MeanNumRevsMeasured"] = round_even(revs / n)
        m["CylFloatingZero"] = flag(rows[-1], "CylFloatingZero")
        m["CylismASensor"] = flag(rows[-1], "CylismASensor")
        for var_name, value in channel_values:
            m[var_name] = value
        driver = text(self.eng, "ShaftPowerInputDriver")
        e = 0.0
        if m["MeanPindACC"] != 0 and n > 1 and driver not in ("", "None"):
            e = div(num(m, "ShaftPower"), m["MeanPindACC"]) * 100
            if e < 75 or e > 98:
                self.log("FRM_QVNMain", "CalculateMeanData",
                         "Mech. Eff. is " + float_to_str(e) + "\r"
                         + "This is not correct. Value is set to 0", 0)
                e = 0.0
        m["MechEff"] = e

        def mean_curve(lines):
            if self.first_gen:
                return [str(round_even(str_to_float(s) / n)) for s in lines]
            return [float_to_str(str_to_float(s) / n) for s in lines]

        m["MeanCylinderRAW"] = mean_curve(cyl_sum) or None
        m["MeanFuelRAW"] = mean_curve(fuel_sum) or None
        if rpm_angles and rpm_sum:
            m["MeanRPMAngles"] = [float_to_str(str_to_float(s) / n) for s in rpm_sum]

    def channel_means(self, rows):
        """(variable, value to store) per channel, after the storing checks; logs as it goes."""
        n = len(rows)
        engine_name = text(self.eng, "Name")
        if integer(self.mean, "EngineNo") == integer(self.eng, "IDNumber"):
            channels = [c for c in self.channels if text(c, "EngineName") == engine_name]
        else:
            self.log("QVNW_Calculate", "CalculateMeanData",
                     "Findkey faild for TBL_Engines, Please check Engine and EngineChannels "
                     "configuration", 0)
            channels = list(self.channels)
        stored = []
        for ch in channels:
            var_name = text(ch, "Variable")
            total = 0.0
            for row in rows:
                total += str_to_float(self.get_value_text(row, var_name))
            mean = div(total, n)
            if var_name not in self.variables:
                self.log("CorvelVar", "SetValue",
                         'Tab_VarConfig.FindKey or Tab_Mean.FindField failed for "%s"' % var_name, 1)
                continue
            var = self.variables[var_name]
            lo, hi = num(var, "InstMin"), num(var, "InstMax")
            if (lo != 0 or hi != 0) and (mean < lo or mean > hi):
                self.log("QVNW_VarMain", "StoreMeasMeanAnalogData",
                         "Error when storing Data value. DataStatus = 2", 0)
            else:
                stored.append((var_name, mean))
        return stored

    # -- the run -------------------------------------------------------------------------------

    def run(self):
        call = self.call
        with_fuel = bool(call.get("WithFuel"))
        source = int(call.get("OffsetSource") or 0)
        out_cyl = []
        for row in self.rows:
            cyl_no = integer(row, "CylinderNo")
            try:
                passes = self.correction_loop(row, cyl_no, with_fuel, source)
            except CalcError as e:
                self.log("QVNW_Measure", "MeasureCylData",
                         "Cannot calculate data " + str(e)
                         + "Check system setup and regional settings (use . as desimal seperator)", 0)
                passes = None
            out_cyl.append({
                "CylinderNo": cyl_no,
                "passes": passes,
                "StartIndex": self.trace["StartIndex"],
                "EndIndex": self.trace["EndIndex"],
                "IgnIndex": self.trace["IgnIndex"],
                "TDCOffset": row.get("TDCOffset"),
                "fields": {f: row.get(f) for f in CYLINDER_RESULTS},
            })
        mean = None
        if call.get("means"):
            try:
                self.calculate_mean_data()
            except CalcError as e:
                self.log("QVNW_Measure", "MeasureCylData",
                         "Unable to finalize measurement and calculate measured data" + str(e), 1)
            mean = {f: self.mean.get(f) for f in MEAN_RESULTS}
            for ch in self.channels:
                v = ch.get("Variable")
                if v in self.variables and v not in mean:
                    mean[v] = self.mean.get(v)
        return {"cylinders": out_cyl, "TDCOffsetList": self.tdc_list, "mean": mean,
                "errlog": self.errlog}


def expected_for(case):
    return Reference(case).run()


def dumps(obj):
    return json.dumps(obj, indent=2, allow_nan=False, ensure_ascii=False) + "\n"


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        case = json.load(f)
    sys.stdout.write(dumps(expected_for(case)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
