"""Compares two 32-bit float WAV renders of the same session: sound starts
(a non-zero sample after at least 16 zero ones, channel 0: a step edge, not a
zero crossing of the input) and samples. With --check first: only whether both
are whole 20-second renders (exit status)."""
import struct
import sys


def read(path):
    data = open(path, "rb").read()
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = struct.unpack("<%df" % (size // 4), body)
        pos += 8 + size + (size & 1)
    assert fmt and fmt[0] == 3 and fmt[5] == 32, "%s: not 32-bit float" % path
    channels = fmt[1]
    return fmt[2], [samples[c::channels] for c in range(channels)]


def starts(channel, quiet=16):
    result, zeros = [], 0
    for i, x in enumerate(channel):
        if x != 0.0 and zeros >= quiet:
            result.append(i)
        zeros = zeros + 1 if x == 0.0 else 0
    return result


if sys.argv[1] == "--check":
    # Whether both renders are whole: 20 s each.
    try:
        whole = all(len(r[1][0]) == 20 * r[0] for r in (read(sys.argv[2]), read(sys.argv[3])))
    except (OSError, AssertionError, struct.error):
        whole = False
    sys.exit(0 if whole else 1)

rate, lv2 = read(sys.argv[1])
_, vst3 = read(sys.argv[2])
a, b = starts(lv2[0]), starts(vst3[0])
print("samples: %d (%.2f s at %d Hz)" % (len(lv2[0]), len(lv2[0]) / rate, rate))
print("sound starts: LV2 %d, VST3 %d" % (len(a), len(b)))
silent = sum(1 for x in lv2[0] if x == 0.0)
print("LV2 silent samples: %d; VST3 silent samples: %d" % (silent, sum(1 for x in vst3[0] if x == 0.0)))
if len(a) == len(b) and a:
    offsets = [x - y for x, y in zip(a, b)]
    print("edge offsets LV2 - VST3 (samples): min %d, max %d" % (min(offsets), max(offsets)))
if a and b:
    near = sum(1 for x in b if min(abs(x - y) for y in a) <= 2)
    print("VST3 edges with an LV2 edge within 2 samples: %d of %d (%.1f %%)" % (near, len(b), 100.0 * near / len(b)))
print("first sound start: LV2 %s, VST3 %s; last: LV2 %s, VST3 %s" % (a[:1], b[:1], a[-1:], b[-1:]))
first = next((i for i in range(min(len(lv2[0]), len(vst3[0])))
              if any(lv2[c][i] != vst3[c][i] for c in range(len(lv2)))), None)
print("first differing sample: %s" % ("none (bit-identical)" if first is None else "%d (%.3f s)" % (first, first / rate)))
