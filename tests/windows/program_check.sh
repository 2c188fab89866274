#!/usr/bin/env bash
# Reads the built skyhop.exe on the host (nothing of it runs) and checks what a Windows player's
# copy of it must be.
#   program_check.sh binary PROGRAM OBJDUMP NM [--stack-protector]
#     a 64-bit (PE32+) GUI-subsystem program that imports nothing but Windows' own DLLs (so it
#     runs from wherever it is copied to, with no run-time DLLs beside it), and of those none
#     for drawing beyond GDI (gdi32, msimg32, user32), loaded at a random
#     address anywhere in the 64-bit space (relocations, DYNAMIC_BASE, HIGH_ENTROPY_VA) with data
#     that cannot be executed (NX_COMPAT), aware of Remote Desktop (TERMINAL_SERVICE_AWARE), as
#     publishers ship one: no time stamp, no symbols and no debugging information, which are in
#     PROGRAM.debug beside it, named by its .gnu_debuglink; with --stack-protector, the stack
#     protector linked in (its symbol read from PROGRAM.debug).
#   program_check.sh resources PROGRAM OBJDUMP PICTURES_DIR
#     the icon (five images), the version information and the manifest, and every picture at both
#     scales as an RCDATA resource of its base name holding exactly the committed file.
set -uo pipefail
mode=$1
program=$2
objdump=$3
failures=0

check() {
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}

if ! headers=$("$objdump" -p "$program"); then
  echo "FAIL $objdump -p could not read $program"
  exit 1
fi

# Windows' own DLLs, on every Windows the manifest names (the api-ms-win-* are its API sets; the
# C run-time is msvcrt or, for a UCRT tool chain, ucrtbase). Anything else would have to travel
# with the program.
system_dlls='kernel32|kernelbase|ntdll|user32|gdi32|gdiplus|msimg32|advapi32|shell32|shlwapi|shcore'
system_dlls+='|ole32|oleaut32|oleacc|uiautomationcore|propsys|comctl32|comdlg32|uxtheme|dwmapi'
system_dlls+='|d2d1|d3d11|dxgi|dwrite|windowscodecs|imm32|version|winmm|msvcrt|ucrtbase'
system_dlls+='|api-ms-win-[a-z0-9-]+'

case $mode in
binary)
  nm=$4
  stack_protector=${5:-}
  check "PE32+ (64-bit) image" grep -Eq '^Magic[[:space:]]+020b[[:space:]]+\(PE32\+\)' <<<"$headers"
  check "GUI subsystem (2)" grep -Eq '^Subsystem[[:space:]]+00000002[[:space:]]' <<<"$headers"
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT TERMINAL_SERVICE_AWARE; do
    check "DllCharacteristics has $flag" grep -Eq "^[[:space:]]+$flag\$" <<<"$headers"
  done
  check "large address aware (high-entropy ASLR needs it)" \
    grep -Eq '^[[:space:]]+large address aware$' <<<"$headers"
  # Without relocations the loader cannot move the image, whatever DYNAMIC_BASE says.
  check "a base relocation directory" \
    grep -Eq '^Entry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation Directory' <<<"$headers"
  # Delay-loaded DLLs are not in the import table read below.
  check "no delay-loaded DLLs" \
    grep -Eq '^Entry d [0-9a-f]+ 0+ Delay Import Directory' <<<"$headers"
  dlls=$(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$headers" | tr -d '\r')
  echo "     imports: $(tr '\n' ' ' <<<"$dlls")"
  check "imports KERNEL32.dll (the import table was read)" grep -Eqix 'kernel32\.dll' <<<"$dlls"
  others=$(grep -Eivx "($system_dlls)\.dll" <<<"$dlls")
  check "imports only Windows' own DLLs" test -z "$others"
  [ -z "$others" ] || echo "     not Windows' own: $(tr '\n' ' ' <<<"$others")"
  # Drawing with GDI alone: no 3D stack underneath (on a PC without a GPU, under Wine, in a
  # remote session it is a software rasteriser), no picture decoder of Windows'.
  three_d=$(grep -Eix '(d2d1|d3d[0-9_a-z]*|dxgi|dwrite|dcomp|ddraw|opengl32|vulkan-1|gdiplus|windowscodecs)\.dll' <<<"$dlls")
  check "draws with GDI alone: no Direct2D, Direct3D, DXGI, DirectWrite, OpenGL, GDI+ or WIC" \
    test -z "$three_d"
  [ -z "$three_d" ] || echo "     drawing DLLs: $(tr '\n' ' ' <<<"$three_d")"
  # The COFF header (at the offset that 0x3c holds, after "PE\0\0"): its time stamp, and how
  # many symbols its table has.
  word() { od -An -tu4 -j"$1" -N4 "$program" | tr -d ' '; }
  coff=$(($(word 60) + 4))
  check "no time stamp in the header" test "$(word $((coff + 4)))" = 0
  check "no symbols" test "$(word $((coff + 12)))" = 0
  sections=$("$objdump" -h "$program")
  check "no debugging information" test "$(grep -c ' \.debug_' <<<"$sections")" = 0
  check "a .gnu_debuglink naming the debugging file" \
    grep -Fq "$(basename "$program").debug" <<<"$("$objdump" -s -j .gnu_debuglink "$program")"
  check "the debugging file beside it, with the symbols" \
    test "$("$nm" "$program.debug" 2>/dev/null | grep -c ' [Tt] main$')" = 1
  if [ "$stack_protector" = --stack-protector ]; then
    symbols=$("$nm" "$program.debug")
    check "the stack protector's failure handler linked in" \
      grep -Eq ' __stack_chk_fail$' <<<"$symbols"
  fi
  ;;
resources)
  pictures=$4
  # objdump prints the resource tree depth first: a type's ID (RT_*), then its entries by name or
  # ID, each down to a leaf with its size. Flattened here into "type name size" lines.
  tree=$(awk '
    function hex(text,   digits, value, i) {
      digits = "0123456789abcdef"; value = 0
      sub(/^0x/, "", text); sub(/,.*$/, "", text)
      for (i = 1; i <= length(text); i++) value = value * 16 + index(digits, substr(text, i, 1)) - 1
      return value
    }
    /^[0-9a-f]+   Entry: ID: / { type = hex($4); next }
    /^[0-9a-f]+     Entry: ID: / { name = hex($4); next }
    /^[0-9a-f]+     Entry: name: / { sub(/^.*\]: /, ""); sub(/, Value: .*$/, ""); name = $0; next }
    /^[0-9a-f]+        Leaf: / { size = $0; sub(/^.*Size: /, "", size); printf "%d %s %d\n", type, name, hex(size) }
  ' <<<"$headers")
  check "icon group (RT_GROUP_ICON 14)" grep -Eq '^14 ' <<<"$tree"
  check "five icon images (RT_ICON 3)" test "$(grep -Ec '^3 ' <<<"$tree")" -eq 5
  check "version information (RT_VERSION 16, ID 1)" grep -Eq '^16 1 ' <<<"$tree"
  check "application manifest (RT_MANIFEST 24, ID 1)" grep -Eq '^24 1 ' <<<"$tree"
  for name in bg pipeBottom pipeUp bird fg; do
    for file in "$name" "$name@2x"; do
      size=$(stat -c %s "$pictures/$file.png")
      # Resource names are stored in capitals; Windows looks them up regardless of case.
      upper=$(tr '[:lower:]' '[:upper:]' <<<"$file")
      check "picture $file as RCDATA $upper of $size bytes" \
        grep -Fqx "10 $upper $size" <<<"$tree"
    done
  done
  ;;
*)
  echo "program_check.sh: unknown mode '$mode'" >&2
  exit 2
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed for $program"
  exit 1
fi
