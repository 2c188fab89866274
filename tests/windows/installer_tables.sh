#!/usr/bin/env bash
# Reads the built Windows Installer package's tables with msiinfo (nothing is installed) and
# checks that they say what the package means:
#   installer_tables.sh MSI NAME VERSION PUBLISHER PROGRAM ICON LICENSE
# NAME, VERSION and PUBLISHER are the project's, PROGRAM the built skyhop.exe, ICON and LICENSE
# the committed icon and licence.
set -uo pipefail
msi=$1 name=$2 version=$3 publisher=$4 program=$5 icon=$6 licence=$7
source "$(dirname "$0")/installer_common.sh"

# Every package of the game, of any version, must carry this upgrade code: it is how Windows
# Installer knows that a new version replaces an installed one. Written here and not taken from
# the build, so that a changed code fails.
upgrade_code='{C55712D3-2A9B-47F5-AD8A-14FDCA93B5B4}'
guid='\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}'

# A table's rows, without the three lines of column names, types and key.
rows() {
  local all
  all=$(msiinfo export "$msi" "$1") || return 1
  tail -n +4 <<<"$all" | tr -d '\r'
}
has_row() { grep -Fqx -- "$2" <<<"$1"; }
row_count_is() { [ "$(grep -c . <<<"$1")" -eq "$2" ]; }

require "msiinfo reads the tables of $msi" msiinfo tables "$msi"
properties=$(rows Property)
property() { sed -n "s/^$1\t//p" <<<"$properties"; }

check "ProductName is $name" test "$(property ProductName)" = "$name"
check "ProductVersion is the project's, $version" test "$(property ProductVersion)" = "$version"
check "Manufacturer (the publisher) is $publisher" test "$(property Manufacturer)" = "$publisher"
check "UpgradeCode is $upgrade_code" test "$(property UpgradeCode)" = "$upgrade_code"
product_code=$(property ProductCode)
echo "     ProductCode $product_code"
check "ProductCode is a GUID of its own" \
  bash -c '[[ $1 =~ ^$2$ ]] && [ "$1" != "$3" ]' _ "$product_code" "$guid" "$upgrade_code"
check "per-machine (ALLUSERS 1)" test "$(property ALLUSERS)" = 1
check "the installed program's icon is the icon table's skyhop.ico (ARPPRODUCTICON)" \
  test "$(property ARPPRODUCTICON)" = skyhop.ico
check "never restarts the machine (REBOOT ReallySuppress)" \
  test "$(property REBOOT)" = ReallySuppress
check "no Modify button without a user interface (ARPNOMODIFY 1)" test "$(property ARPNOMODIFY)" = 1
summary=$(msiinfo suminfo "$msi")
check "for 64-bit Windows, U.S. English (Template x64;1033)" grep -Fqx 'Template: x64;1033' <<<"$summary"

# The files, from the package's own cabinet: the program exactly as built and its version
# resource the package's version, the licence with Windows' line ends.
mkdir "$work/extracted"
require "msiextract unpacks the files" msiextract -C "$work/extracted" "$msi"
packed=$work/extracted/$name
check "skyhop.exe is the built program" cmp "$packed/skyhop.exe" "$program"
check "skyhop.exe's version resource is $version" test "$(file_version "$packed/skyhop.exe")" = "$version"
check "LICENSE.txt is LICENSE" cmp <(tr -d '\r' <"$packed/LICENSE.txt") "$licence"
check "LICENSE.txt's lines end in CR LF" \
  test "$(grep -c $'\r$' "$packed/LICENSE.txt")" -eq "$(wc -l <"$licence")"

directories=$(rows Directory)
check "installs into Program Files\\$name (the 64-bit one)" \
  has_row "$directories" "INSTALLFOLDER	ProgramFiles64Folder	$name"
files=$(rows File)
check "two files: skyhop.exe and LICENSE.txt" row_count_is "$files" 2
check "File skyhop.exe" grep -Eq '^skyhop\.exe	Program	skyhop\.exe	' <<<"$files"
check "File LICENSE.txt" grep -Eq '^LICENSE\.txt	Licence	LICENSE\.txt	' <<<"$files"
components=$(rows Component)
check "both components are 64-bit ones in INSTALLFOLDER (attribute 256)" \
  test "$(grep -Ec "^[A-Za-z]+	$guid	INSTALLFOLDER	256	" <<<"$components")" -eq 2

# The shortcut: in the Start menu's Programs, named after the game, starting the installed program
# in its folder, with the icon of the Icon table, which is the game's.
shortcuts=$(rows Shortcut)
check "one shortcut" row_count_is "$shortcuts" 1
column() { awk -F '\t' -v n="$1" 'NR == 1 { print $n }' <<<"$shortcuts"; }
check "the shortcut is in the Start menu (ProgramMenuFolder)" test "$(column 2)" = ProgramMenuFolder
check "the shortcut is named $name" test "$(column 3)" = "$name"
check "the shortcut is the program's component's" test "$(column 4)" = Program
check "the shortcut starts the installed skyhop.exe ([#skyhop.exe])" test "$(column 5)" = '[#skyhop.exe]'
check "the shortcut's icon is skyhop.ico" test "$(column 9)" = skyhop.ico
check "the shortcut starts it in its folder" test "$(column 12)" = INSTALLFOLDER
icons=$(rows Icon)
check "one icon, skyhop.ico" has_row "$icons" "skyhop.ico	Icon.skyhop.ico"
msiinfo extract "$msi" Icon.skyhop.ico >"$work/icon.ico" 2>/dev/null
check "the icon is the game's icon" cmp "$work/icon.ico" "$icon"

# A major upgrade: older versions of the same upgrade code are found and removed before this one
# is installed; a newer one is detected and stops the installation with a message.
upgrades=$(rows Upgrade)
check "two upgrade rows" row_count_is "$upgrades" 2
check "older versions (up to $version, not included) are found to be removed" \
  has_row "$upgrades" "$upgrade_code		$version		1		WIX_UPGRADE_DETECTED"
check "newer versions (from $version, not included) are only detected" \
  has_row "$upgrades" "$upgrade_code	$version			2		WIX_DOWNGRADE_DETECTED"
conditions=$(rows LaunchCondition)
check "a newer one detected stops the installation with a message saying so" \
  has_row "$conditions" "NOT WIX_DOWNGRADE_DETECTED	A newer version of [ProductName] is already installed."
sequence=$(rows InstallExecuteSequence)
step() { sed -n "s/^$1\t\t//p" <<<"$sequence"; }
check "the older version is removed after validation and before the installation starts" \
  test "$(step InstallValidate)" -lt "$(step RemoveExistingProducts)" -a \
  "$(step RemoveExistingProducts)" -lt "$(step InstallInitialize)"

# Nothing written but the files, the shortcut and the uninstall entry's icon: no other registry
# value, no custom action, no service.
registry=$(rows Registry)
check "one registry value" row_count_is "$registry" 1
check "...the uninstall entry's DisplayIcon, the installed program's icon" \
  grep -Eq '^[A-Za-z0-9_]+	2	Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\\[ProductCode\]	DisplayIcon	\[#skyhop\.exe\],0	Program$' \
  <<<"$registry"
for table in CustomAction ServiceInstall RemoveFile CreateFolder; do
  table_rows=$(rows "$table")
  check "no $table rows" row_count_is "$table_rows" 0
done

finish
