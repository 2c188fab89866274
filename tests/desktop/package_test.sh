#!/usr/bin/env bash
# The Debian package, built with CPack from a build directory: its control fields (version from
# the project, dependencies worked out by dpkg-shlibdeps), its files, and the program it installs
# starting and showing its window on an X server (run it under tests/support/with_x.sh).
#   unpacked:  unpacks the package into a throwaway root (dpkg -x) and starts the program there
#   installed: installs it with apt (root only; apt resolves the dependencies), starts
#              /usr/games/skyhop, then purges the package again
# Usage: tests/support/with_x.sh -- package_test.sh unpacked|installed BUILD_DIR DESKTOP_ID VERSION
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
mode=$1 build=$2 id=$3 version=$4
[ -n "${SKYHOP_XVFB_PID:-}" ] || { echo "run this under tests/support/with_x.sh" >&2; exit 2; }

work=$(mktemp -d)
installed_here=false
cleanup() {
  stop_started
  if $installed_here; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=1800 skyhop >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(echo "$work"/package/skyhop_*.deb)
[ -f "$deb" ] || { echo "cpack made no skyhop_*.deb" >&2; ls "$work/package" >&2; exit 1; }
echo "package: ${deb##*/}"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = skyhop ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long part"
depends=$(field Depends)
echo "Depends: $depends"
depended_on=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
# The libraries the program links, the font of its counters, and Qt's Wayland platform, which a
# Wayland desktop needs to show the game crisp.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-dejavu-core qt6-wayland; do
  grep -qxF "$package" <<<"$depended_on" || fail "Depends lacks $package"
done

contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort)
echo "files:"
sed 's/^/  /' <<<"$contents"
expected=(usr/games/skyhop "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"
  usr/share/doc/skyhop/copyright usr/share/doc/skyhop/changelog.gz usr/share/man/man6/skyhop.6.gz)
for size in 16 24 32 48 256; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) - <<<"$contents" ||
  fail "package files differ from the expected ones (< expected, > packaged)"
# The menu starts the game where the package puts it.
exec_line=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/applications/$id.desktop" | sed -n 's/^Exec=//p')
[ "$exec_line" = /usr/games/skyhop ] || fail "the desktop entry's Exec is '$exec_line'"

case $mode in
unpacked)
  dpkg -x "$deb" "$work/root"
  program=$work/root/usr/games/skyhop
  ;;
installed)
  [ "$(id -u)" -eq 0 ] || { echo "installing the package needs root" >&2; exit 1; }
  # The package is installed for the whole machine: another run of the suite on it (another
  # clone, another developer) waits here until this one has purged it, and the reverse.
  exec 9>/run/lock/skyhop-package-test.lock
  flock -w 1800 9 || { echo "another run kept the package installed for 30 minutes" >&2; exit 1; }
  if [ "$(dpkg-query -W -f='${Status}' skyhop 2>/dev/null)" = "install ok installed" ]; then
    echo "skyhop is installed already; this test installs and removes its own" >&2
    exit 1
  fi
  installed_here=true
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=1800 --no-install-recommends "$deb" \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
  program=/usr/games/skyhop
  dpkg-query -W -f='${Status} ${Version}\n' skyhop
  [ "$(man -w skyhop)" = /usr/share/man/man6/skyhop.6.gz ] || fail "man finds '$(man -w skyhop)'"
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac

unset QT_SCALE_FACTOR
"$program" >"$work/skyhop.log" 2>&1 &
pids+=($!)
window=$(find_form1_window "${pids[-1]}")
if [ -n "$window" ]; then
  size=$(xwininfo -id "$window" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }')
  echo "$program: window Form1 shown, $size"
  [ "$size" = 378x480 ] || fail "the window is $size, not 378x480"
  kill -0 "${pids[-1]}" || fail "the program ended on its own"
else
  fail "$program showed no window titled Form1"
  cat "$work/skyhop.log" >&2
fi

if $installed_here; then
  kill "${pids[-1]}" 2>/dev/null || true
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=1800 skyhop >/dev/null
  installed_here=false
  [ ! -e /usr/games/skyhop ] || fail "/usr/games/skyhop is still there after purging the package"
  echo "package purged"
fi
exit $((failures > 0))
