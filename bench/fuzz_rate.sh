#!/bin/sh
# Inputs a second of the differential fuzz target, under AddressSanitizer
# and UBSan as `make fuzz-build` builds it: for 20 seconds from a copy of
# its seed corpus. Also per second of processor time, which a busy machine
# changes much less than the time on the wall.
set -e
build=${1:?usage: bench/fuzz_rate.sh BUILD_DIR}
program="$build-fuzz/fuzz/fuzz_scroll_walk"
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$program" ]; then
    echo "fuzz_scroll_walk inputs a second: skipped, $program is not built (make fuzz-build)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$here/../fuzz/corpus/fuzz_scroll_walk"/* "$work/corpus/"
python3 - "$program" "$work" <<'PY'
import os, re, resource, subprocess, sys
program, work = sys.argv[1], sys.argv[2]
before = resource.getrusage(resource.RUSAGE_CHILDREN)
log = subprocess.run([program, "-max_total_time=20", "-max_len=65536", "-timeout=10",
                      os.path.join(work, "corpus")], capture_output=True, text=True).stderr
after = resource.getrusage(resource.RUSAGE_CHILDREN)
done = re.search(r"Done (\d+) runs in (\d+) second", log)
runs, seconds = (int(done.group(1)), int(done.group(2))) if done else (0, 20)
cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
print("fuzz_scroll_walk under ASan and UBSan: %d inputs in %d s, %.0f a second, %.0f a second of "
      "processor time (goal: at least 1,000; about 100 before)" % (runs, seconds, runs / max(seconds, 1),
                                                                     runs / max(cpu, 1e-9)))
PY
