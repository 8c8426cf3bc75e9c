"""Synthetic but realistic cylinder and fuel-injection pressure curves.

A single-zone model: slider-crank volume, polytropic compression from port (two-stroke) or inlet
valve (four-stroke) closing, heat release after a Wiebe function, polytropic expansion, then an
exponential blow-down to the scavenging-air pressure. Pressures are gauge bar; crank angles are
degrees from the firing TDC (-180 .. 180 or -360 .. 360).
"""

import math


class CylinderModel:
    def __init__(self, stroke_type, bore, stroke, rod, ratio, pscav, close_angle, open_angle,
                 soc=None, duration=50.0, heat=0.0, gamma=1.35, wiebe_a=5.0, wiebe_m=1.6,
                 blowdown=12.0):
        self.cycle = 180.0 * stroke_type
        self.r = stroke / 2000.0  # m
        self.length = rod / 1000.0
        area = math.pi / 4 * (bore / 1000.0) ** 2
        self.area = area
        swept = area * stroke / 1000.0
        self.vc = swept / (ratio - 1)
        self.pscav = pscav
        self.close_angle = close_angle
        self.open_angle = open_angle
        self.soc = soc
        self.duration = duration
        self.gamma = gamma
        self.wiebe_a = wiebe_a
        self.wiebe_m = wiebe_m
        self.blowdown = blowdown
        # heat: total heat release relative to p_scav,abs x V at closing
        self.q_total = heat * (pscav + 1.0) * self.volume(close_angle)
        self.step = 0.05
        self._integrate()

    def piston(self, deg):
        t = math.radians(deg)
        r, length = self.r, self.length
        return length + r - r * math.cos(t) - math.sqrt(length * length - (r * math.sin(t)) ** 2)

    def volume(self, deg):
        return self.vc + self.area * self.piston(deg)

    def dvolume(self, deg):
        t = math.radians(deg)
        r, length = self.r, self.length
        s = math.sin(t)
        dx = r * s + r * r * s * math.cos(t) / math.sqrt(length * length - (r * s) ** 2)
        return self.area * dx * math.pi / 180

    def dheat(self, deg):
        if self.soc is None or self.q_total == 0 or deg <= self.soc:
            return 0.0
        x = (deg - self.soc) / self.duration
        a, m = self.wiebe_a, self.wiebe_m
        return self.q_total * a * (m + 1) / self.duration * x ** m * math.exp(-a * x ** (m + 1))

    def _dp(self, deg, p):
        v = self.volume(deg)
        g = self.gamma
        return -g * p / v * self.dvolume(deg) + (g - 1) / v * self.dheat(deg)

    def _integrate(self):
        h = self.step
        deg = self.close_angle
        p = self.pscav + 1.0
        self.closed = [p]
        count = int(round((self.open_angle - self.close_angle) / h))
        for _ in range(count):
            k1 = self._dp(deg, p)
            k2 = self._dp(deg + h / 2, p + h / 2 * k1)
            k3 = self._dp(deg + h / 2, p + h / 2 * k2)
            k4 = self._dp(deg + h, p + h * k3)
            p += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4)
            deg += h
            self.closed.append(p)
        self.p_open = self.closed[-1] - 1.0

    def pressure(self, deg):
        """Gauge pressure at a crank angle (any value; taken modulo the cycle)."""
        c = self.cycle
        deg = (deg + c / 2) % c - c / 2
        if self.close_angle <= deg <= self.open_angle:
            pos = (deg - self.close_angle) / self.step
            i = min(int(pos), len(self.closed) - 2)
            f = pos - i
            return self.closed[i] * (1 - f) + self.closed[i + 1] * f - 1.0
        phi = (deg - self.open_angle) % c
        return self.pscav + (self.p_open - self.pscav) * math.exp(-phi / self.blowdown)


class FuelModel:
    """Injection pressure: a line pressure plateau with one injection bump."""

    def __init__(self, cycle, start, peak_angle, end, peak, base=6.0):
        self.cycle = cycle
        self.start = start
        self.peak_angle = peak_angle
        self.end = end
        self.peak = peak
        self.base = base

    def pressure(self, deg):
        c = self.cycle
        deg = (deg + c / 2) % c - c / 2
        if deg <= self.start or deg >= self.end:
            return self.base
        if deg <= self.peak_angle:
            x = (deg - self.start) / (self.peak_angle - self.start)
        else:
            x = (self.end - deg) / (self.end - self.peak_angle)
        return self.base + (self.peak - self.base) * math.sin(math.pi / 2 * x) ** 2
