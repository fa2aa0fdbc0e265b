#!/usr/bin/env python3
"""Where the costliest undrawn battle frames spend the engine's own time.

Lays the samples of a `perf record` over the frames that `battle_bench` wrote with
QM_BATTLE_BENCH_FRAMES, drops the samples inside Box2D, and counts the rest by call path below
`Engine::Frame`. Build with frame pointers for whole paths (Box2D's own code may lack them; its
samples are told apart by their names):

  cmake -S . -B build/fp -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=ON \\
      -DCMAKE_CXX_FLAGS="-fno-omit-frame-pointer -mno-omit-leaf-frame-pointer"
  QM_BATTLE_BENCH_UNDRAWN=1 QM_BATTLE_BENCH_FRAMES=/tmp/frames.txt perf record -k CLOCK_MONOTONIC \\
      -e cpu-clock -F 90000 -g -o /tmp/perf.data taskset -c 3 build/fp/bench/battle_bench 60
  perf script -i /tmp/perf.data -F time,ip,sym --ns > /tmp/perf.txt
  bench/frame_profile.py /tmp/frames.txt /tmp/perf.txt --top 0.05 --depth 3
"""
import argparse
import bisect
import collections
import re


def read_frames(path):
    frames = []
    with open(path) as f:
        for line in f:
            us, step_us, t0, t1 = line.split()
            frames.append((float(us), float(step_us), int(t0), int(t1)))
    return frames


def read_samples(path):
    samples, cur = [], None
    with open(path) as f:
        for line in f:
            if not line.strip():
                if cur:
                    samples.append(cur)
                cur = None
            elif not line[0].isspace():
                cur = (int(round(float(line.split(':')[0]) * 1e9)), [])
            elif cur is not None:
                parts = line.strip().split(None, 1)
                name = (parts[1] if len(parts) > 1 else '?').replace('(anonymous namespace)', '{anon}')
                cur[1].append(re.sub(r'\(.*', '', name))
    if cur:
        samples.append(cur)
    return samples


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('frames')
    ap.add_argument('samples')
    ap.add_argument('--top', type=float, default=1.0, help='share of frames, costliest own time first')
    ap.add_argument('--depth', type=int, default=2, help='levels of the path below Engine::Frame')
    ap.add_argument('--lines', type=int, default=30)
    a = ap.parse_args()

    frames = read_frames(a.frames)[1:]  # the first frame starts the scene: reported apart
    order = sorted(range(len(frames)), key=lambda i: frames[i][0] - frames[i][1], reverse=True)
    chosen = set(order[:max(1, int(len(frames) * a.top))])
    own_us = sum(frames[i][0] - frames[i][1] for i in chosen)
    all_own = sum(f[0] - f[1] for f in frames)
    starts = [f[2] for f in frames]
    skip = ('std::_Function', 'qm::Engine::RunHooks', 'qm::Engine::RunPhase')
    paths, box2d, own = collections.Counter(), 0, 0
    for t, stack in read_samples(a.samples):
        i = bisect.bisect_right(starts, t) - 1
        if i < 0 or t > frames[i][3] or i not in chosen:
            continue
        # Box2D is built without frame pointers: its samples have a b2 name, or lie in the trig it
        # calls with no path back to the frame.
        pathless = 'qm::Engine::Frame' not in stack
        if stack and (stack[0].startswith('b2') or any(s.startswith('b2World::Step') for s in stack) or
                      (pathless and stack[0].startswith(('sincosf', 'qm::detmath::')))):
            box2d += 1
            continue
        own += 1
        root = list(reversed(stack))
        below = root[root.index('qm::Engine::Frame') + 1:] if not pathless else ['(no path) ' + stack[0]]
        paths[' > '.join([s for s in below if not s.startswith(skip)][:a.depth]) or '(Frame itself)'] += 1
    print(f'{len(chosen)} frames: {own_us:.0f} us of own time ({100 * own_us / max(all_own, 1e-9):.1f} % of all '
          f'frames\' own time); samples: {own} own, {box2d} in Box2D')
    for path, n in paths.most_common(a.lines):
        print(f'{100 * n / max(own, 1):5.1f} %  {path}')


if __name__ == '__main__':
    main()
