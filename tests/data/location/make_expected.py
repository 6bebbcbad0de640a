#!/usr/bin/env python3
"""Computes the expected location.csv of a fixture directory by hand-rolled
formulas (build-and-hold on the auxiliary circle, 320 insertion points, walls
at ± D/2 along the unit normal, 12-step prediction). Run from the repository:
    python3 tests/data/location/make_expected.py tests/data/location/<case>
It reads the fixture's input CSVs and well_data.json and writes expected_location.csv."""
import csv, json, math, sys, os

case = sys.argv[1]
def table(name):
    with open(os.path.join(case, name), encoding='utf-8-sig', newline='') as f:
        return list(csv.DictReader(f))
def num(s):
    return None if s in ('', 'null') else float(s)

doc = json.load(open(os.path.join(case, 'well_data.json'), encoding='utf-8'))
wt = doc.get('wellType', '').strip().lower()
dev_doc = doc.get('deviationData', {})
# A deviated or horizontal well lacking one of the four keys is drawn straight.
straight = wt not in ('deviated well', 'horizontal well') or any(
    k not in dev_doc for k in ('kickoffPoint_m', 'deviationAngle_deg', 'targetPointA_m', 'targetPointB_m'))
rows_dev = table('deviationData.csv')
dev = {r['参数名称']: r for r in rows_dev}
cm = lambda k: num(dev[k]['映射值_cm']) if k in dev else None

# Key depths in metres: rows with a metres value, later rows winning; a missing
# kickoff of a deviated or horizontal well comes from the real kickoff, else 2/3 of A.
key = {'造斜点深度': None, '目标点A深度': None, '目标点B深度': None}
for r in rows_dev:
    v = num(r['数值_m'])
    if v is not None and r['参数名称'] in key:
        key[r['参数名称']] = v
K_m = key['造斜点深度']
A_m = key['目标点A深度'] if key['目标点A深度'] is not None else 0.0
B_m = key['目标点B深度'] if key['目标点B深度'] is not None else 0.0
if K_m is None:
    K_m = 0.0
    if not straight:
        if dev_doc.get('REAL_kickoffPoint_m') is not None:
            K_m = float(dev_doc['REAL_kickoffPoint_m'])
        elif A_m > 0:
            K_m = A_m * 2 / 3

def sections(name, dcol):
    return [(float(r['顶部深度_m']), float(r['底部深度_m']), float(r[dcol]))
            for r in table(name) if r['顶部深度_m'] not in ('', 'null')]
holes = sections('hole_sections.csv', '映射直径_cm')
casings = sections('casing_sections.csv', '映射外径_cm')

K = cm('造斜点深度')
pts = []  # (type, label, x, y, depth, cx, cy)
N = 320
if straight:
    counts = [N, 0, 0]
    theta = R = 0.0
else:
    theta_deg = 90.0 if wt == 'horizontal well' else cm('井斜角度')
    theta = theta_deg * (math.pi / 180)
    Av, AB = cm('A点垂深'), cm('AB点距离')
    R = (Av - K) / math.sin(theta) if Av is not None and math.sin(theta) != 0 else (cm('目标点A深度') - K) / 3.1415
    lengths = [abs(K), R * theta, AB]
    total = lengths[0] + lengths[1] + lengths[2]
    if total > 0:
        counts = [max(1, round(l / total * N)) if l > 0 else 0 for l in lengths]  # round(): halves to even
    else:
        counts = [N, 0, 0]
    counts[0] += N - sum(counts)
    if counts[0] < 0:  # overshoot with nothing on the vertical: the larger other section gives it back
        i = 1 if counts[1] >= counts[2] else 2
        counts[i] += counts[0]
        counts[0] = 0

def insertion_depths(n, d0, d1):
    return [d0 + ((r - 1) / n) * (d1 - d0) for r in range(1, n + 1)]

X0 = 8.6
pts.append(('起始点', '起始点', X0, 0.0, 0.0, None, None))
for i, d in zip(range(1, counts[0] + 1), insertion_depths(counts[0], 0.0, K_m)):
    pts.append(('插入点', '直井段插入点', X0, i / (counts[0] + 1) * K, d, None, None))
pts.append(('造斜点', '造斜点', X0, K, K_m, None, None))
ab_angle = 0.0
if not straight:
    cx, cy = X0 + R, K
    ax, ay = cx + R * math.cos(math.pi - theta), cy + R * math.sin(math.pi - theta)
    bx, by = ax + AB * math.sin(theta), ay + AB * math.cos(theta)
    ab_angle = 0.0 if bx == ax else math.atan2(bx - ax, by - ay) * (180 / math.pi)
    n = counts[1]
    for j, d in zip(range(1, n + 1), insertion_depths(n, K_m, A_m)):
        phi = math.pi - j / (n + 1) * theta
        pts.append(('插入点', '造斜段插入点', cx + R * math.cos(phi), cy + R * math.sin(phi), d, cx, cy))
    pts.append(('A点', 'A点', ax, ay, A_m, None, None))
    n = counts[2]
    for k, d in zip(range(1, n + 1), insertion_depths(n, A_m, B_m)):
        t = k / (n + 1)
        pts.append(('插入点', '稳斜段插入点', ax + t * (bx - ax), ay + t * (by - ay), d, None, None))
    pts.append(('B点', 'B点', bx, by, B_m, None, None))

def angle_of(p):
    if p[0] in ('起始点', '造斜点') or p[1] == '直井段插入点': return 0.0
    if p[1] in ('稳斜段插入点', 'A点', 'B点'): return ab_angle
    return None

def normal(p):
    if p[5] is not None:
        dx, dy = p[2] - p[5], p[3] - p[6]
        L = math.sqrt(dx * dx + dy * dy)
        return (-dx / L, -dy / L) if L > 0 else (None, None)
    a = angle_of(p)
    if a is None: return (None, None)
    a = a * (math.pi / 180)
    return (math.cos(a), -math.sin(a))

f4 = lambda v: '' if v is None else f'{v:.4f}'
def layer_cells(p):
    x, y, depth = p[2], p[3], p[4]
    nx, ny = normal(p)
    def walls(secs):
        out = []
        for top, bot, D in secs:
            if top <= depth <= bot:
                if nx is None: out.append([f4(D), '', '', '', ''])
                else: out.append([f4(D), f4(x - nx * D / 2), f4(y - ny * D / 2), f4(x + nx * D / 2), f4(y + ny * D / 2)])
            else:
                out.append([''] * 5)
        return out
    h, c = walls(holes), walls(casings)
    cells = []
    for n in range(max(len(h), len(c))):
        if n < len(h): cells += h[n]
        if n < len(c):
            fill = ''
            if c[n][0]:
                if n < len(h) and h[n][0]: fill = f4((float(h[n][0]) - float(c[n][0])) / 2)
                elif n > 0 and c[n - 1][0]: fill = f4((float(c[n - 1][0]) - float(c[n][0])) / 2)
            cells += c[n] + [fill]
    return cells

header = ['序号', '是否为关键点', '详细说明', '横坐标', '纵坐标', '实际深度_m', '偏移角',
          '圆心横坐标', '圆心纵坐标', '方向向量横坐标', '方向向量纵坐标']
for n in range(1, max(len(holes), len(casings)) + 1):
    if n <= len(holes): header += [f'第{n}层井筒' + s for s in ('', '外侧横坐标', '外侧纵坐标', '内侧横坐标', '内侧纵坐标')]
    if n <= len(casings): header += [f'第{n}层套管' + s for s in ('', '外侧横坐标', '外侧纵坐标', '内侧横坐标', '内侧纵坐标', '填充厚度')]

rows = [header]
def numeric(p):
    nx, ny = normal(p)
    return [p[2], p[3], p[4], angle_of(p), p[5], p[6], nx, ny] + [num(c) for c in layer_cells(p)]
for i, p in enumerate(pts, 1):
    a = angle_of(p); nx, ny = normal(p)
    rows.append([str(i), p[0], p[1], f4(p[2]), f4(p[3]), f'{p[4]:.2f}', '' if a is None else f'{a:.2f}',
                 f4(p[5]), f4(p[6]), '' if nx is None else f'{nx:.6f}', '' if ny is None else f'{ny:.6f}'] + layer_cells(p))
L, P = numeric(pts[-1]), numeric(pts[-2])
decimals = [4, 4, 2, 2, 4, 4, 6, 6] + [4] * (len(L) - 8)
pred = [str(len(pts) + 1), '预测井底', '预测井底数据']
for l, p, d in zip(L, P, decimals):
    pred.append('' if l is None or p is None else f'{l + 12 * (l - p):.{d}f}')
rows.append(pred)
with open(os.path.join(case, 'expected_location.csv'), 'w', encoding='utf-8-sig', newline='') as f:
    csv.writer(f, lineterminator='\r\n').writerows(rows)
print(case, len(pts), 'points, counts', counts)
