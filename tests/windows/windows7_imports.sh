#!/usr/bin/env bash
# Fails on any function skyhop.exe imports that Windows 7 lacks. The loader resolves every import
# before the program runs, so one missing function stops it with "entry point not found", however
# rarely the program would call it; functions of newer Windows are looked up at run time instead.
#   windows7_imports.sh PROGRAM OBJDUMP CXX
#
# Which Windows has a function is what the SDK's headers say: each is declared only for the
# versions that have it (WINVER, _WIN32_WINNT, NTDDI_VERSION). Every function the program imports
# from a system DLL is named in a probe compiled for Windows 7, and each one the compiler does not
# know there fails. mingw-w64's headers declare some newer functions for every version, so a list
# of functions that came after Windows 7 (Windows 8's synchronisation, 8.1's and 10's scale,
# pointer input, the loader's later search paths, which 7 has only with an update) is checked as
# well, and DLLs that Windows 7 does not have fail whatever is taken from them. The C run-time's
# (msvcrt.dll) are the tool chain's to choose, not declared by version: they are not judged here.
set -uo pipefail
program=$1 objdump=$2 cxx=$3
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

if ! headers=$("$objdump" -p "$program"); then
  echo "FAIL $objdump -p could not read $program"
  exit 1
fi
# "DLL Name: USER32.dll", then one line per function by name: address, hint, name.
imports=$(awk '
  /^[[:space:]]*DLL Name:/ { dll = tolower($3); next }
  dll != "" && /^\t[0-9a-f]+\t? +[0-9]+ +[A-Za-z_][A-Za-z0-9_]*$/ { print dll, $3; next }
  /^[[:space:]]*$/ { next }
  /^ [0-9a-f]+\t/ { dll = "" }
' <<<"$headers")
[ -n "$imports" ] || fail "no imports read from $program"
by_ordinal=$(grep -Ec '^[[:space:]]+[0-9a-f]+[[:space:]]+<none>' <<<"$headers")
[ "$by_ordinal" -eq 0 ] || fail "$by_ordinal function(s) imported by number, which no header names"
judged=$(grep -v '^msvcrt\.dll ' <<<"$imports")
echo "     $(wc -l <<<"$imports") imported functions, $(wc -l <<<"$judged") of them from Windows' DLLs"

# The probe: every header a system DLL's functions are declared in, and a using-declaration per
# function (which also takes an overloaded one). Two functions the probe must judge rightly first:
# CreateWindowExW has been in every Windows, GetDpiForWindow came with Windows 10.
probe() {
  local version=$1
  shift
  {
    echo "#define WINVER $version"
    echo "#define _WIN32_WINNT $version"
    for header in windows.h excpt.h commctrl.h shellapi.h shlwapi.h shellscalingapi.h ole2.h \
      oleacc.h oleauto.h d2d1.h dwrite.h wincodec.h dwmapi.h uxtheme.h \
      mmsystem.h wincrypt.h; do
      echo "#include <$header>"
    done
    for name in "$@"; do
      echo "namespace probe_$name { using ::$name; }"
    done
  } >"$work/probe.cpp"
  LC_ALL=C "$cxx" -std=c++20 -fsyntax-only -fmax-errors=0 -w "$work/probe.cpp" 2>&1 |
    sed -nE "s/.*error: '(::)?([A-Za-z_][A-Za-z0-9_]*)' has not been declared.*/\2/p" | sort -u
}

unknown=$(probe 0x0601 CreateWindowExW GetDpiForWindow)
# Another error (a header missing) would leave every name unjudged: the headers must compile.
if ! "$cxx" -std=c++20 -fsyntax-only -w -x c++ - <<<"$(sed '/^namespace probe_/d' "$work/probe.cpp")" \
  >"$work/compile.log" 2>&1; then
  fail "the probe's headers do not compile: $(head -3 "$work/compile.log")"
  exit 1
fi
if [ "$unknown" != GetDpiForWindow ]; then
  fail "the probe for Windows 7 does not tell an old function from a new one (it missed: ${unknown:-nothing})"
  exit 1
fi

newer_dlls='shcore|combase|dcomp|d3d12|dxcore|api-ms-win-[a-z0-9-]+'
newer_functions=(
  GetSystemTimePreciseAsFileTime GetCurrentThreadStackLimits CreateFile2 CopyFile2 WaitOnAddress
  WakeByAddressSingle WakeByAddressAll PrefetchVirtualMemory SetProcessMitigationPolicy
  GetProcessMitigationPolicy SetThreadInformation GetThreadInformation SetProcessInformation
  GetProcessInformation SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory
  GetFirmwareType GetPackageFullName GetCurrentPackageId VirtualAlloc2 MapViewOfFile3
  SetThreadDescription GetThreadDescription GetSystemCpuSetInformation SetThreadSelectedCpuSets
  InitializeSynchronizationBarrier EnterSynchronizationBarrier DeleteSynchronizationBarrier
  GetOverlappedResultEx RtlAddGrowableFunctionTable RtlDeleteGrowableFunctionTable
  RtlGrowFunctionTable GetPointerType EnableMouseInPointer GetPointerInfo
  RegisterPointerInputTarget SetProcessDpiAwarenessContext GetDpiForWindow
  AdjustWindowRectExForDpi SystemParametersInfoForDpi EnableNonClientDpiScaling GetDpiForSystem
  GetSystemMetricsForDpi AreDpiAwarenessContextsEqual GetThreadDpiAwarenessContext
  SetThreadDpiAwarenessContext GetWindowDpiAwarenessContext GetAwarenessFromDpiAwarenessContext
  LogicalToPhysicalPointForPerMonitorDPI PhysicalToLogicalPointForPerMonitorDPI
  IsImmersiveProcess GetDisplayAutoRotationPreferences SetDisplayAutoRotationPreferences
  GetCurrentInputMessageSource SkipPointerFrameMessages InjectTouchInput InitializeTouchInjection
  GetPointerDevices GetWindowFeedbackSetting SetWindowFeedbackSetting CreateDXGIFactory2
)
before=$failures
while read -r dll name; do
  if grep -Eqx "($newer_dlls)\.dll" <<<"$dll"; then
    fail "imports $dll $name: Windows 7 has no $dll"
  fi
  for newer in "${newer_functions[@]}"; do
    [ "$name" = "$newer" ] && fail "imports $dll $name, which came after Windows 7"
  done
done <<<"$judged"
[ "$failures" -eq "$before" ] &&
  echo "ok   nothing imported from the functions and DLLs known to have come after Windows 7"

# shellcheck disable=SC2046  # one word per function name on purpose
missing=$(probe 0x0601 $(cut -d' ' -f2 <<<"$judged" | sort -u))
if [ -z "$missing" ]; then
  echo "ok   every function imported from Windows' DLLs is declared for Windows 7"
else
  while read -r name; do
    dll=$(awk -v name="$name" '$2 == name { print $1; exit }' <<<"$judged")
    fail "imports $dll $name, which the headers declare only for Windows after 7"
  done <<<"$missing"
fi

[ "$failures" -eq 0 ] || echo "$failures check(s) failed for $program"
exit $((failures > 0))
