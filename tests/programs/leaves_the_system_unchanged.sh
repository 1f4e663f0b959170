#!/usr/bin/env bash
# Runs each program as a user runs it, under strace, and fails on any call
# that could change a file, folder, mode or owner outside the run's own
# temporary folder (TMPDIR, inside the test's folder): the window on a file
# whose codec no view has, the report in each output (with -v and JSON its
# package look-up), the codec lists, and the package's writer of the codec
# caches (which writes only its target). As root each program runs a second
# time as nobody. A call counts whether or not it succeeded: what fails for
# a user may succeed for root.
#
# usage: leaves_the_system_unchanged.sh KINOTELL KINOTELL_REPORT KINOTELL_CODEC_CACHE WRITE_SAMPLE_AVIS
set -uo pipefail
window=$1 report=$2 cache_writer=$3 write_samples=$4

command -v strace >/dev/null || { echo "strace is not installed"; exit 1; }
# LeakSanitizer cannot run under strace: a sanitized build's programs would
# end in its error instead of their own.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
chmod 755 "$run"
"$write_samples" "$run/samples" >/dev/null || exit 1
mkdir -m 777 "$run/caches"
mkdir -m 1777 "$run/tmp"
missing="$run/samples/vdolive demo.avi"
lists=/var/lib/apt/lists/
scanner=gst-plugin-scanner

# The calls that change the file system, and every call on a path (-y names
# a descriptor's file), one line each.
traced='%file,chmod,fchmod,fchmodat,chown,fchown,fchownat,lchown,truncate,ftruncate,mknod,mknodat'
failed=0

# check LOG NAME ALLOWED: the calls of LOG that could change something
# outside ALLOWED (a folder).
check() {
    local log=$1 name=$2 allowed=$3
    local changes
    changes=$(grep -E '(^|[ )])(mkdir|mkdirat|rmdir|unlink|unlinkat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|chmod|fchmod|fchmodat|chown|fchown|fchownat|lchown|truncate|ftruncate|mknod|mknodat|utime|utimes|utimensat|futimesat)\(|O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)' "$log" \
        | grep -vF "$allowed/" \
        | grep -vE '^[0-9]+ +open(at)?\(.*"/dev/(null|tty)"' \
        | grep -vE '^[0-9]+ +open(at)?\(.*O_TMPFILE' || true)
    if [ -n "$changes" ]; then
        echo "FAIL: $name changed or tried to change what it does not own:"
        echo "$changes" | head -20
        failed=1
    else
        echo "ok: $name"
    fi
}

# trace NAME ALLOWED SEEN [as USER] -- COMMAND...: runs COMMAND under
# strace; SEEN is a path the run must open, so that what the test means to
# watch (the package look-up, GStreamer's start) really ran.
trace() {
    local name=$1 allowed=$2 seen=$3
    shift 3
    local as=()
    if [ "$1" = as ]; then
        as=(setpriv --reuid="$2" --regid="$2" --clear-groups --reset-env)
        shift 2
    fi
    shift # --
    local log="$run/strace.log"
    strace -f --seccomp-bpf -qq -y -s 4096 -e trace="$traced" -o "$log" \
        "${as[@]}" env TMPDIR="$run/tmp" ASAN_OPTIONS="$ASAN_OPTIONS" "$@" >/dev/null 2>"$run/stderr"
    if ! grep -qF "$seen" "$log"; then
        echo "FAIL: $name never opened $seen; its errors:"
        head -20 "$run/stderr"
        failed=1
    fi
    check "$log" "$name" "$allowed"
    rm -f "$log"
}

users=(root)
[ "$(id -u)" -eq 0 ] || users=("$(id -un)")
[ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1 && users+=(nobody)
for user in "${users[@]}"; do
    as=()
    [ "$user" = nobody ] && as=(as "$(id -u nobody)")
    trace "kinotell-report -v (as $user)" "$run" "$lists" "${as[@]}" -- "$report" -v "$run/samples"
    trace "kinotell-report --format json (as $user)" "$run" "$lists" "${as[@]}" -- "$report" --format json "$run/samples"
    trace "kinotell-report --format csv (as $user)" "$run" "$scanner" "${as[@]}" -- "$report" --format csv "$run/samples"
    trace "kinotell-report --video-codecs (as $user)" "$run" "$scanner" "${as[@]}" -- "$report" --video-codecs
    trace "kinotell-report --audio-codecs (as $user)" "$run" "$scanner" "${as[@]}" -- "$report" --audio-codecs
    # The window adds the file's row (its codecs asked of both views) and is
    # ended once it had the time for that; the report -v and JSON runs above
    # look the packages up through the same finder the window uses.
    trace "kinotell FILE (as $user)" "$run" "$scanner" "${as[@]}" -- \
        env QT_QPA_PLATFORM=offscreen timeout -s TERM 15 "$window" "$missing"
    trace "kinotell-codec-cache (as $user)" "$run/caches" libavcodec "${as[@]}" -- \
        "$cache_writer" "$run/caches/ffmpeg-$user"
    trace "kinotell-codec-cache --gstreamer (as $user)" "$run/caches" "$scanner" "${as[@]}" -- \
        "$cache_writer" --gstreamer "$run/caches/gstreamer-$user"
done
exit $failed
