#!/usr/bin/env bash
# quorvane-mount against quorvane-cli on the emulated receiver, in one run:
# reading a large file out of the mount (cat FILE > /dev/null) against
# `quorvane-cli get` of the same file, and writing one into the mount (cp)
# against `quorvane-cli put`, each unthrottled and at a bus speed of
# 40,000,000 bytes per second, with each front end's share of the bus
# model's ceiling (size / speed) at that speed.
#   bench/run-mount.sh [BUILD_DIR]     (default: build)
# QUORVANE_BENCH_DIR picks the disk (default: the temporary folder),
# QUORVANE_BENCH_MIB the file size (default 256), QUORVANE_BENCH_SPEED the
# bus speed (default 40000000). Needs /dev/fuse and fusermount3.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2 --target quorvane-cli quorvane-mount >/dev/null
cli="$build/src/cli/quorvane-cli"
mounter="$build/src/mount/quorvane-mount"

mib="${QUORVANE_BENCH_MIB:-256}"
speed="${QUORVANE_BENCH_SPEED:-40000000}"
size=$((mib * 1048576))
work=$(mktemp -d "${QUORVANE_BENCH_DIR:-${TMPDIR:-/tmp}}/quorvane-mount-bench.XXXXXX")
disk="$work/disk"; pc="$work/pc"; mnt="$work/mnt"
mkdir -p "$disk" "$pc" "$mnt"
cleanup() {
  mountpoint -q "$mnt" && fusermount3 -u "$mnt" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

head -c "$size" /dev/urandom > "$pc/source.bin"
cp "$pc/source.bin" "$disk/file.bin"
sync

now() { date +%s.%N; }
# Arithmetic in awk, which every Debian system has.
calc() { awk "BEGIN { print $1 }"; }
# Seconds a command takes.
timed() {
  local t0 t1
  t0=$(now); "$@" >/dev/null; t1=$(now)
  calc "$t1 - $t0"
}
# mount [SPEED]: mounts the disk, unthrottled when SPEED is 0.
mount_disk() {
  local args=(--emulate "$disk")
  [ "$1" != 0 ] && args+=(--bus-speed "$1")
  "$mounter" "${args[@]}" "$mnt"
  for _ in $(seq 100); do mountpoint -q "$mnt" && return 0; sleep 0.05; done
  echo "quorvane-mount did not mount" >&2; exit 1
}
unmount_disk() {
  fusermount3 -u "$mnt"
  for _ in $(seq 100); do mountpoint -q "$mnt" || return 0; sleep 0.05; done
}
cli_args() { [ "$1" != 0 ] && echo "--emulate $disk --bus-speed $1" || echo "--emulate $disk"; }

declare -A t
for s in 0 "$speed"; do
  rm -f "$pc/got.bin"
  # shellcheck disable=SC2046
  t[cli_get_$s]=$(timed "$cli" $(cli_args "$s") get /file.bin "$pc/got.bin")
  cmp -s "$pc/got.bin" "$pc/source.bin" || { echo "cli get: bytes differ" >&2; exit 1; }
  rm -f "$disk/put.bin"
  # shellcheck disable=SC2046
  t[cli_put_$s]=$(timed "$cli" $(cli_args "$s") put "$pc/source.bin" /put.bin)
  cmp -s "$disk/put.bin" "$pc/source.bin" || { echo "cli put: bytes differ" >&2; exit 1; }

  mount_disk "$s"
  t[mount_read_$s]=$(timed sh -c "cat '$mnt/file.bin' > /dev/null")
  rm -f "$disk/put.bin"
  t[mount_write_$s]=$(timed cp "$pc/source.bin" "$mnt/put.bin")
  unmount_disk
  cmp -s "$disk/put.bin" "$pc/source.bin" || { echo "mount write: bytes differ" >&2; exit 1; }
done

model=$(calc "$size / $speed")
rate() { calc "$size / $1 / 1000000"; }
echo "file: $mib MiB in $work ($(df -PT "$work" | awk 'NR==2 {print $2}')); bus speed $speed bytes/s, model ceiling $(printf '%.2f' "$model") s"
echo
echo "| direction | front end | unthrottled | at $speed B/s | share of the model |"
echo "|---|---|---|---|---|"
row() {
  local label=$1 fe=$2 key=$3
  printf '| %s | %s | %.2f s (%.0f MB/s) | %.2f s | %.3f |\n' "$label" "$fe" "${t[${key}_0]}" \
    "$(rate "${t[${key}_0]}")" "${t[${key}_$speed]}" "$(calc "$model / ${t[${key}_$speed]}")"
}
row "receiver to PC" "mount: cat FILE > /dev/null" mount_read
row "receiver to PC" "quorvane-cli get" cli_get
row "PC to receiver" "mount: cp FILE MOUNT/" mount_write
row "PC to receiver" "quorvane-cli put" cli_put
echo
printf 'mount / CLI speed, unthrottled: read %.2f, write %.2f\n' \
  "$(calc "${t[cli_get_0]} / ${t[mount_read_0]}")" "$(calc "${t[cli_put_0]} / ${t[mount_write_0]}")"
printf 'mount / CLI speed, at %s B/s: read %.3f, write %.3f\n' "$speed" \
  "$(calc "${t[cli_get_$speed]} / ${t[mount_read_$speed]}")" "$(calc "${t[cli_put_$speed]} / ${t[mount_write_$speed]}")"
