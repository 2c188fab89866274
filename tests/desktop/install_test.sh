#!/usr/bin/env bash
# `cmake --install` of the build into a throwaway prefix.
#   layout:     the program, its desktop entry, its AppStream file, its icon at every size it
#               is drawn at, its manual page, licence and changelog, each where desktops and
#               man look for it, and nothing else
#   validators: the desktop entry and the AppStream file pass their validators, alone and as an
#               installed tree (the AppStream file names a desktop entry that is there)
# Usage: install_test.sh layout|validators BUILD_DIR SOURCE_DIR DESKTOP_ID VERSION
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
check=$1 build=$2 source=$(cd "$3" && pwd) id=$4 version=$5

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" >/dev/null
cd "$root/usr"
desktop=share/applications/$id.desktop
metainfo=share/metainfo/$id.metainfo.xml

case $check in
layout)
  expected=(bin/skyhop "$desktop" "$metainfo" share/doc/skyhop/copyright
    share/doc/skyhop/changelog.gz share/man/man6/skyhop.6.gz)
  sizes=()
  for png in "$source"/assets/icons/icon-*.png; do
    size=${png##*/icon-}
    size=${size%.png}
    sizes+=("$size")
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
  done
  [ ${#sizes[@]} -ge 5 ] || fail "only ${#sizes[@]} icon sizes in assets/icons"
  diff <(printf '%s\n' "${expected[@]}" | sort) <(find . -type f -printf '%P\n' | sort) ||
    fail "installed files differ from the expected ones (< expected, > installed)"

  [ -x bin/skyhop ] || fail "bin/skyhop is not executable"
  for size in "${sizes[@]}"; do
    icon=share/icons/hicolor/${size}x${size}/apps/$id.png
    output_has "^PNG image data, $size x $size," file -b "$icon" ||
      fail "$icon is not a $size x $size PNG: $(file -b "$icon")"
  done

  entry() { sed -n "s/^$1=//p" "$desktop"; }
  [ "$(entry Exec)" = skyhop ] || fail "Exec is '$(entry Exec)'"
  [ "$(entry Icon)" = "$id" ] || fail "Icon is '$(entry Icon)'"
  [ "$(entry Categories)" = "Game;ArcadeGame;" ] || fail "Categories is '$(entry Categories)'"
  [ -n "$(entry Name)" ] && [ -n "$(entry Comment)" ] || fail "Name or Comment missing"

  grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
  # NEWS is the one list of releases; the AppStream file and the changelog each carry all of it.
  news=$(grep -E '^[0-9]' "$source/NEWS")
  [ "${news%% *}" = "$version" ] || fail "NEWS begins with '${news%% *}', not $version"
  releases=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo")
  [ "$releases" = "$news" ] || fail "metainfo releases '$releases', not NEWS's '$news'"
  changelog=$(zcat share/doc/skyhop/changelog.gz)
  versions=$(sed -n 's/^skyhop (\([^)]*\)) unstable; urgency=medium$/\1/p' <<<"$changelog")
  dates=$(sed -n 's/^ -- .*>  //p' <<<"$changelog" | while read -r d; do date -ud "$d" +%F; done)
  [ "$(paste -d' ' <(echo "$versions") <(echo "$dates"))" = "$news" ] ||
    fail "changelog releases '$versions' of '$dates', not NEWS's '$news'"
  ;;
validators)
  # It passes entries with warnings and hints; those count here too.
  report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ] ||
    fail "desktop-file-validate $desktop: $report"
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
  ;;
*)
  echo "unknown check $check" >&2
  exit 2
  ;;
esac

exit $((failures > 0))
