#!/usr/bin/env bash
# read_import_file through the headless driver on a phone export of 5,000
# vCards with 45 KB photos (about 320 MB): once as UTF-8, read in one pass, and
# once with one windows-1256 card at its end, which makes the whole file be
# read a second time. The command runs on the window's own thread, so the
# window waits for it. Targets: each read under 1 s (best of ROUNDS) and the
# driver's peak memory under 100 MB; the answer holds the text without photos.
#
# Usage: bench/contacts_file_read_bench.sh [build-dir]   (default: build)
# Env:   ROUNDS (best of, default 3), CARDS (default 5000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

ROUNDS="${ROUNDS:-3}"
CARDS="${CARDS:-5000}"
TARGET_MS=1000
TARGET_PEAK_KB=$((100 * 1024))

bench_find_driver "${1:-}"
bench_workdir
export XDG_DATA_HOME="$WORK/xdg"
[ -x /usr/bin/time ] || bench_fail "/usr/bin/time is missing (Debian package time)."

python3 - "$WORK/utf8.vcf" "$CARDS" <<'EOF'
import random, sys
random.seed(1)
alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'
photo = ''.join(random.choice(alphabet) for _ in range(45 * 1024 * 4 // 3))
folded = '\r\n '.join(photo[i:i + 74] for i in range(0, len(photo), 74))
with open(sys.argv[1], 'w', encoding='utf-8', newline='') as out:
    for i in range(int(sys.argv[2])):
        out.write(f'BEGIN:VCARD\r\nVERSION:3.0\r\nN:الحلبي;سامر {i};;;\r\nFN:سامر {i} الحلبي\r\n'
                  f'TEL;TYPE=HOME:011 2233445\r\nTEL;TYPE=CELL:0944{i:06d}\r\nEMAIL:s{i}@example.com\r\n'
                  f'PHOTO;ENCODING=b;TYPE=JPEG:{folded}\r\nEND:VCARD\r\n')
EOF
cp "$WORK/utf8.vcf" "$WORK/windows-1256.vcf"
printf 'BEGIN:VCARD\r\nFN:\xd3\xc7\xe3\xd1\r\nTEL:0944123456\r\nEND:VCARD\r\n' >>"$WORK/windows-1256.vcf"

failed=0
for name in utf8 windows-1256; do
  file="$WORK/$name.vcf"
  printf '{"cmd":"read_import_file","args":{"path":"%s"}}\n' "$file" >"$WORK/request.jsonl"
  best_ms="" peak_kb=0
  for ((r = 0; r < ROUNDS; r++)); do
    start=$(now_ns)
    /usr/bin/time -f '%M' -o "$WORK/peak" "$IPC" --no-startup-backup <"$WORK/request.jsonl" >"$WORK/answer.json"
    ms=$((($(now_ns) - start) / 1000000))
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    peak=$(tail -1 "$WORK/peak")
    if [ "$peak" -gt "$peak_kb" ]; then peak_kb=$peak; fi
  done
  grep -q '^{"ok":true' "$WORK/answer.json" || bench_fail "$name: $(head -c 300 "$WORK/answer.json")"
  ! grep -q 'PHOTO' "$WORK/answer.json" || bench_fail "$name: the answer still holds photos"
  printf '%-13s file %4d MB  answer %5d KB  %5d ms (target < %d ms)  peak %4d MB (target < %d MB)\n' \
    "$name" $(($(stat -c %s "$file") / 1048576)) $(($(stat -c %s "$WORK/answer.json") / 1024)) \
    "$best_ms" "$TARGET_MS" $((peak_kb / 1024)) $((TARGET_PEAK_KB / 1024))
  if [ "$best_ms" -ge "$TARGET_MS" ] || [ "$peak_kb" -ge "$TARGET_PEAK_KB" ]; then failed=1; fi
done
[ "$failed" -eq 0 ] || bench_fail "above target"
