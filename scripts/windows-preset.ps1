# Configures, builds and tests one Windows-host preset (cmake/presets/
# windows-host.json) in Visual Studio's developer environment for TOOLS,
# vcvarsall.bat's word: x86, x64, arm64, or HOST_TARGET such as arm64_x86.
# Exit status: the first step that failed.
# usage: scripts/windows-preset.ps1 -Preset PRESET -Tools TOOLS
param(
  [Parameter(Mandatory)][string]$Preset,
  [Parameter(Mandatory)][ValidateSet('x86', 'x64', 'arm64', 'x64_x86', 'x64_arm64', 'arm64_x86', 'arm64_amd64')][string]$Tools
)
$ErrorActionPreference = 'Stop'
Set-Location (Split-Path -Parent $PSScriptRoot)

$vswhere = Join-Path ${env:ProgramFiles(x86)} 'Microsoft Visual Studio\Installer\vswhere.exe'
$vs = & $vswhere -latest -products * -requires Microsoft.VisualStudio.Component.VC.Tools.x86.x64 -property installationPath
if (-not $vs) { Write-Output 'windows-preset: no Visual Studio with the C++ tools'; exit 2 }
$vcvars = Join-Path $vs 'VC\Auxiliary\Build\vcvarsall.bat'
# The developer prompt's environment, taken into this process.
$environment = & cmd.exe /d /c "`"$vcvars`" $Tools >nul && set"
if ($LASTEXITCODE -ne 0) { Write-Output "windows-preset: vcvarsall $Tools failed"; exit 2 }
foreach ($line in $environment) {
  if ($line -match '^([^=]+)=(.*)$') { Set-Item -Path "env:$($Matches[1])" -Value $Matches[2] }
}

$steps = @(
  @('cmake', '--preset', $Preset),
  @('cmake', '--build', '--preset', $Preset),
  @('ctest', '--preset', $Preset, '-j', '2', '--output-junit', 'junit.xml')
)
foreach ($step in $steps) {
  Write-Output "== $($step -join ' ')"
  & $step[0] $step[1..($step.Count - 1)]
  if ($LASTEXITCODE -ne 0) { Write-Output "windows-preset: FAILED: $($step -join ' ')"; exit $LASTEXITCODE }
}
