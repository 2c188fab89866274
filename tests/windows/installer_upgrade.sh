#!/usr/bin/env bash
# Upgrades and downgrades of the Windows Installer package, under Wine in a fresh prefix:
#   installer_upgrade.sh MSI STAGE_DIR WIXL NAME VERSION
# MSI is the build's package of VERSION; STAGE_DIR holds the configured skyhop.wxs and what it
# packs, from which this test makes packages of other versions with WIXL, as the build does.
# The build's package installed, a rebuild of it (same version, same product code) must not
# install beside it; a newer version must replace it (one entry left, of the newer version, and
# nothing of the older one in Windows Installer's records); the build's package must then be
# refused as a downgrade, with the newer one still installed; and the newer one uninstalls.
set -uo pipefail
msi=$1 stage=$2 wixl=$3 name=$4 version=$5
source "$(dirname "$0")/installer_common.sh"

# Packages made the build's way, from the same configured source: wixl -D overrides a default.
make_package() {
  local output=$1
  shift
  (cd "$stage" && "$wixl" -a x64 "$@" -o "$output" skyhop.wxs) 2>&1
}
property() {
  local all
  all=$(msiinfo export "$1" Property | tr -d '\r')
  sed -n "s/^$2\t//p" <<<"$all"
}
windows_path() { echo "Z:${1//\//\\}"; }
entries_line() { tr '\n' ' ' <<<"$1"; }

# Newer: the next major version. Windows Installer compares only the first three fields.
IFS=. read -r major _ <<<"$version"
newer_version=$((major + 1)).0.0.0
rebuilt=$work/$name-$version-rebuilt-x64.msi
newer=$work/$name-$newer_version-x64.msi
require "a rebuild of $version from the configured source" make_package "$rebuilt"
# The newer version's product code: any new one (wixl makes one for "*").
require "a package of $newer_version from the configured source" \
  make_package "$newer" -D Version="$newer_version" -D ProductCode='*'
code=$(property "$msi" ProductCode)
newer_code=$(property "$newer" ProductCode)
echo "     $version: $code; $newer_version: $newer_code"
check "the rebuild of $version has the same product code" \
  test "$(property "$rebuilt" ProductCode)" = "$code"
check "$newer_version is a product of its own" test "$newer_code" != "$code"
check "...of the same upgrade code" \
  test "$(property "$newer" UpgradeCode)" = "$(property "$msi" UpgradeCode)"
check "...and version $newer_version" test "$(property "$newer" ProductVersion)" = "$newer_version"

new_wine_prefix
wine_run msiexec /i "$(windows_path "$msi")" /qn
require "installs $version silently" test "$status" -eq 0
entries=$(uninstall_entries "$name")
check "one entry: $version ($(entries_line "$entries"))" \
  test "$(cut -d'|' -f1,3 <<<"$entries")" = "$code|$version"

# Windows refuses a second package of an installed product code unless told to reinstall;
# Wine's installer reinstalls it. Neither puts it beside the first.
wine_run msiexec /i "$(windows_path "$rebuilt")" /qn
entries=$(uninstall_entries "$name")
check "the rebuild (exit code $status) is not installed beside it: one entry ($(entries_line "$entries"))" \
  test "$(cut -d'|' -f1,3 <<<"$entries")" = "$code|$version"

wine_run msiexec /i "$(windows_path "$newer")" /qn
check "installs $newer_version over it silently" test "$status" -eq 0
entries=$(uninstall_entries "$name")
check "one entry left, $newer_version's ($(entries_line "$entries"))" \
  test "$(cut -d'|' -f1,3 <<<"$entries")" = "$newer_code|$newer_version"
installed=$WINEPREFIX/drive_c/Program\ Files/$name
check "the program is installed" test -f "$installed/skyhop.exe"
start_menus=$(ls -d "$WINEPREFIX"/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs \
  "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs 2>/dev/null)
shortcuts() {
  local menu
  while IFS= read -r menu; do
    [ ! -e "$menu/$name.lnk" ] || echo "$menu/$name.lnk"
  done <<<"$start_menus"
}
check "one shortcut" test "$(shortcuts | grep -c .)" -eq 1
check "nothing of $version left in Windows Installer's records" \
  registry_free_of "$code" "$(packed_code "$code")"

# The build's package, older now: refused, and the log says why (the newer product detected).
log=$work/downgrade.log
wine_run msiexec /i "$(windows_path "$msi")" /qn /l*v "$(windows_path "$log")"
check "installing $version over $newer_version is refused (exit code $status)" test "$status" -ne 0
log_text=$(tr -d '\r\0' <"$log" 2>/dev/null)
check "...because the newer version is there (WIX_DOWNGRADE_DETECTED $newer_code)" \
  grep -Fq "WIX_DOWNGRADE_DETECTED = $newer_code" <<<"$log_text"
entries=$(uninstall_entries_once_listed "$name")
check "...and $newer_version is still the one entry ($(entries_line "$entries"))" \
  test "$(cut -d'|' -f1,3 <<<"$entries")" = "$newer_code|$newer_version"
check "...with its program" test -f "$installed/skyhop.exe"

# Uninstalled with its package.
wine_run msiexec /x "$(windows_path "$newer")" /qn
check "uninstalls $newer_version silently (msiexec /x PACKAGE /qn)" test "$status" -eq 0
entries=$(uninstall_entries "$name")
check "no entry left" test -z "$entries"
check "no program folder left" test ! -e "$installed"
check "no shortcut left" test -z "$(shortcuts)"

finish
