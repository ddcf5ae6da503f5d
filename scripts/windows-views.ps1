# On Windows on ARM, after scripts/windows-preset.ps1 has built and tested
# windows-arm64-cl, windows-arm64x-cl, windows-x64-cl and windows-x86-cl:
# the whole library suite (every group, one run) in each view of each image,
# MSVC's and lld's (LLD: the lld-images artifact, the shipped presets' bin/
# folders). Each suite runs in a copy of its bin/ folder with the image
# under test in place of the build's own:
#   native ARM64 caller: windows-arm64x-cl's suite on either ARM64X image,
#     windows-arm64-cl's on lld's ARM64 image;
#   ARM64EC caller: windows-arm64x-cl's library_suite_ec on either ARM64X
#     image;
#   x64 caller, emulated: windows-x64-cl's suite on either ARM64X image, the
#     EC view through its export thunk;
#   x86 under WOW64: windows-x86-cl's suite on lld's x86 image.
# usage: scripts/windows-views.ps1 -Build BUILD_DIR -Lld LLD_DIR
param(
  [Parameter(Mandatory)][string]$Build,
  [Parameter(Mandatory)][string]$Lld
)
$ErrorActionPreference = 'Stop'
$Build = (Resolve-Path $Build).Path
$Lld = (Resolve-Path $Lld).Path
$work = Join-Path ([IO.Path]::GetTempPath()) 'rueckgabe-views'
$failed = 0

function View([string]$name, [string]$preset, [string]$suite, [string]$image) {
  $folder = Join-Path $work $name
  Remove-Item -Recurse -Force $folder -ErrorAction SilentlyContinue
  Copy-Item -Recurse (Join-Path $Build "$preset/bin") $folder
  # The map beside the DLL is the one the suite reads the code paths from.
  Copy-Item "$image/rueckgabe.*" $folder -Force
  Write-Output "== $name"
  $process = Start-Process -FilePath (Join-Path $folder $suite) -WorkingDirectory $folder -NoNewWindow -Wait -PassThru
  if ($process.ExitCode -ne 0) { Write-Output "$name`: FAILED (exit $($process.ExitCode))"; $script:failed++ }
}

$msvcArm64x = Join-Path $Build 'windows-arm64x-cl/bin'
$lldArm64x = Join-Path $Lld 'windows-arm64x-msvc/bin'
foreach ($image in @(@('msvc', $msvcArm64x), @('lld', $lldArm64x))) {
  View "arm64x-$($image[0])-native" 'windows-arm64x-cl' 'library_suite.exe' $image[1]
  View "arm64x-$($image[0])-ec" 'windows-arm64x-cl' 'library_suite_ec.exe' $image[1]
  View "arm64x-$($image[0])-x64" 'windows-x64-cl' 'library_suite.exe' $image[1]
}
View 'arm64-lld-native' 'windows-arm64-cl' 'library_suite.exe' (Join-Path $Lld 'windows-arm64-msvc/bin')
View 'x86-lld-wow64' 'windows-x86-cl' 'library_suite.exe' (Join-Path $Lld 'windows-x86-msvc/bin')
if ($failed -ne 0) { Write-Output "windows-views: $failed failed"; exit 1 }
