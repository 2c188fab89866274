#!/usr/bin/env bash
# A player's whole time with the Windows Installer package, under Wine in a fresh prefix:
#   installer_lifecycle.sh MSI NAME VERSION PUBLISHER PROGRAM ICON
# Run on an X server with a window manager (tests/support/with_x.sh --wm): the installed game is
# started twice, from its folder and from its Start menu shortcut, and closed with Alt+F4.
# Installs silently, and finds exactly the program, its licence and the shortcut written (besides
# Windows Installer's own cache of the package); the entry in the list of installed programs with
# name, version, publisher and icon; the shortcut pointing at the program with the game's icon;
# the game starting both ways and showing its window. Then uninstalls silently, as the list of
# installed programs does (by product code), and finds everything gone, files and registry.
set -uo pipefail
msi=$1 name=$2 version=$3 publisher=$4 program=$5 icon=$6
source "$(dirname "$0")/installer_common.sh"

if [ -z "${DISPLAY:-}" ]; then
  echo "installer_lifecycle.sh: needs an X server with a window manager (with_x.sh --wm)" >&2
  exit 2
fi
properties=$(msiinfo export "$msi" Property | tr -d '\r')
product_code=$(sed -n 's/^ProductCode\t//p' <<<"$properties")
echo "     package $msi, product code $product_code"

new_wine_prefix
before=$(drive_c_listing)
# A path beginning with a slash would be read as an option: msiexec gets the package's Windows
# path (Wine's Z: is the host's root).
package="Z:${msi//\//\\}"
wine_run msiexec /i "$package" /qn
require "installs silently (msiexec /i /qn exits 0, no restart asked for)" test "$status" -eq 0
after=$(drive_c_listing)

# What the installation added to drive C, less Windows Installer's cache of the package and its
# icon (C:\windows\Installer, where Windows keeps them for repairs and the uninstallation).
added=$(LC_ALL=C comm -13 <(echo "$before") <(echo "$after") |
  awk '!/^\.\/windows\/Installer(\/|$)/')
folder="./Program Files/$name"
installed=$WINEPREFIX/drive_c/Program\ Files/$name
for path in "$folder" "$folder/skyhop.exe" "$folder/LICENSE.txt"; do
  check "installed ${path#./}" grep -Fqx "$path" <<<"$added"
done
# Wine's Windows Installer puts a per-machine package's Start menu shortcuts into the user's
# Programs folder, Windows into the one of all users: either is the Start menu.
start_menus='^\./(ProgramData|users/[^/]+/AppData/Roaming)/Microsoft/Windows/Start Menu/Programs'
others=$(grep -Fvx -e "$folder" -e "$folder/skyhop.exe" -e "$folder/LICENSE.txt" <<<"$added")
check "and only a shortcut besides: $(tr '\n' ' ' <<<"$others")" \
  grep -Eqx "$start_menus/$name\\.lnk" <<<"$others"
check "...one shortcut" test "$(grep -c . <<<"$others")" -eq 1

check "the installed skyhop.exe is the built program" cmp "$installed/skyhop.exe" "$program"
check "its version resource says $version" test "$(file_version "$installed/skyhop.exe")" = "$version"

# The entry in the list of installed programs.
entries=$(uninstall_entries "$name")
require "one entry named $name in the list of installed programs" test "$(grep -c . <<<"$entries")" -eq 1
IFS='|' read -r key _ display_version display_publisher display_icon uninstall_string <<<"$entries"
echo "     entry $key: version $display_version, publisher $display_publisher, icon $display_icon"
check "the entry is the package's product code" test "$key" = "$product_code"
check "the entry's DisplayVersion is $version" test "$display_version" = "$version"
check "the entry's Publisher is $publisher" test "$display_publisher" = "$publisher"
check "the entry's DisplayIcon is the installed program's icon" \
  test "$display_icon" = "C:\\Program Files\\$name\\skyhop.exe,0"
check "the entry can uninstall it (UninstallString names the product code)" \
  grep -Fq "$product_code" <<<"$uninstall_string"

# The shortcut, read on the host: its target and working folder are stored as plain strings, its
# icon's place as a UTF-16 one (Windows Installer keeps the icon in its cache of the product).
shortcut_relative=$(grep -Ex "$start_menus/$name\\.lnk" <<<"$others")
shortcut_host=$WINEPREFIX/drive_c/${shortcut_relative#./}
shortcut_windows='C:\'$(tr / '\\' <<<"${shortcut_relative#./}")
strings_ansi=$(strings -a "$shortcut_host" | tr -d '\r')
strings_wide=$(strings -a -el "$shortcut_host" | tr -d '\r')
check "the shortcut points at C:\\Program Files\\$name\\skyhop.exe" \
  grep -Fqx "C:\\Program Files\\$name\\skyhop.exe" <<<"$strings_ansi"
check "the shortcut starts it in C:\\Program Files\\$name" \
  grep -Fqx "C:\\Program Files\\$name\\" <<<"$strings_wide"
shortcut_icon=$(grep -Eo '[A-Za-z]:\\.*\.ico$' <<<"$strings_wide")
echo "     shortcut $shortcut_windows, icon ${shortcut_icon:-none}"
check "the shortcut's icon is the game's icon" cmp "$(host_path "${shortcut_icon:-none}")" "$icon"

# Whether a game started in this test's prefix is running: a process whose first argument is a
# skyhop.exe and whose environment names the prefix (other tests' games may run beside it).
game_running() {
  local dir program
  for dir in /proc/[0-9]*; do
    program=
    read -r -d '' program 2>/dev/null <"$dir/cmdline"
    [[ $program == *\\skyhop.exe ]] || continue
    if grep -Fqxz "WINEPREFIX=$WINEPREFIX" "$dir/environ" 2>/dev/null; then
      echo "running: ${dir#/proc/} $program"
      return 0
    fi
  done
  return 1
}

# Starts the game with the command, waits for its window Form1 to be shown and focused, closes it
# with Alt+F4 as a player would, and waits for the game to end; one minute for all of it. With
# "waits", the command ends with the game and its exit code must be 0; with "opens", it only
# opens the game (as Explorer opens a shortcut: Wine's start does not wait for a program opened
# through one) and must exit with 0 itself.
shows_form1_and_closes() {
  local mode=$1 ids pid window= active= focused= code deadline=$((SECONDS + 60))
  shift
  ids=$(xdotool search --name '^Form1$' 2>/dev/null)
  if [ -n "$ids" ] || game_running; then
    echo "a game or a window Form1 is there before the game starts"
    return 1
  fi
  wine "$@" </dev/null >"$work/game.out" 2>"$work/game.err" &
  pid=$!
  if [ "$mode" = opens ]; then
    wait "$pid"
    code=$?
    [ "$code" -eq 0 ] || { echo "wine $* exited with $code"; return 1; }
  fi
  # Wine names the window before it maps it; the window manager focuses it once it is mapped.
  while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
    ids=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null)
    window=${ids%%$'\n'*}
    [ -n "$window" ] || sleep 0.05
  done
  # Alt+F4 is the window manager's: it closes the window the manager has made the active one,
  # and only once the X server has given that window the keyboard does the game hear of it.
  while [ -n "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
    active=$(xdotool getactivewindow 2>/dev/null)
    focused=$(xdotool getwindowfocus 2>/dev/null)
    [ "$active" = "$window" ] && [ "$focused" = "$window" ] && break
    sleep 0.05
  done
  if [ -z "$window" ] || [ "$active" != "$window" ] || [ "$focused" != "$window" ]; then
    echo "no focused window Form1 (window '$window', active '$active', focused '$focused')"
    cat "$work/game.out" "$work/game.err"
    return 1
  fi
  xdotool key alt+F4
  if [ "$mode" = waits ]; then
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "still running after Alt+F4"
      return 1
    fi
    wait "$pid"
    code=$?
    [ "$code" -eq 0 ] || { echo "exit code $code"; cat "$work/game.out" "$work/game.err"; return 1; }
  else
    while game_running && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    if game_running; then
      echo "still running after Alt+F4"
      xdotool search --name '^Form1$' 2>&1
      return 1
    fi
  fi
}
check "the installed game shows Form1, and ends with 0 on Alt+F4 (started from its folder)" \
  shows_form1_and_closes waits "C:\\Program Files\\$name\\skyhop.exe"
if [ -n "$shortcut_relative" ]; then
  check "the Start menu shortcut opens the game, which shows Form1 and ends on Alt+F4" \
    shows_form1_and_closes opens start "$shortcut_windows"
else
  check "the Start menu shortcut opens the game (there is no shortcut)" false
fi

# Uninstalled as the list of installed programs does it, by product code.
wine_run msiexec /x "$product_code" /qn
check "uninstalls silently (msiexec /x PRODUCTCODE /qn exits 0)" test "$status" -eq 0
entries=$(uninstall_entries "$name")
check "no entry named $name left in the list of installed programs" test -z "$entries"
# Everything it added to drive C gone; Windows Installer's cache folder, empty, may stay.
left=$(drive_c_listing | awk '!/^\.\/windows\/Installer$/')
check "drive C as it was before the installation: $(LC_ALL=C comm -3 <(echo "$before") <(echo "$left") | tr '\n' ' ')" \
  test "$before" = "$left"
check "the registry mentions neither the product, its folder nor the shortcut" \
  registry_free_of "$product_code" "$(packed_code "$product_code")" "Program Files\\$name" "$name.lnk"

finish
