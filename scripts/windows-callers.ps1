# The callers of docs/calling.md against one build's DLL, each judged by its
# exit status and its output's bytes: the C caller the preset built, the
# C# of docs/calling.md compiled by PowerShell's Add-Type in each
# PowerShell of the DLL's bitness (7 on .NET, 5.1 on .NET Framework),
# Python's ctypes (examples/python) and Node with koffi (examples/node, at
# the versions pinned in tests/node/package-lock.json). Each runs in a
# folder of its own with the DLL copied beside it.
# usage: scripts/windows-callers.ps1 -Bin BUILD/bin -Arch x86|x64
param(
  [Parameter(Mandatory)][string]$Bin,
  [Parameter(Mandatory)][ValidateSet('x86', 'x64')][string]$Arch
)
$ErrorActionPreference = 'Stop'
$source = Split-Path -Parent $PSScriptRoot
$Bin = (Resolve-Path $Bin).Path
$work = Join-Path ([IO.Path]::GetTempPath()) "rueckgabe-callers-$Arch"
Remove-Item -Recurse -Force $work -ErrorAction SilentlyContinue
New-Item -ItemType Directory $work | Out-Null
# What test("abc") gives; u-umlaut is 0xFC in Windows-1252 and in Latin-1.
$abc = "abc DLL R$([char]0xFC)ckgabewert ###"
$failed = 0

# Runs PROGRAM ARGS... in FOLDER; its stdout's bytes, CRLF read as LF,
# must be WANT's Latin-1 bytes.
function Expect([string]$name, [string]$want, [string]$folder, [string]$program, [string[]]$arguments) {
  $out = Join-Path $work "$name.out"
  $started = @{ FilePath = $program; WorkingDirectory = $folder; RedirectStandardOutput = $out; NoNewWindow = $true; Wait = $true; PassThru = $true }
  if ($arguments) { $started.ArgumentList = $arguments }
  $process = Start-Process @started
  $got = [Text.Encoding]::Latin1.GetString([IO.File]::ReadAllBytes($out)) -replace "`r`n", "`n"
  if ($process.ExitCode -ne 0 -or $got -ne $want) {
    Write-Output "$name`: FAILED (exit $($process.ExitCode)): $got"
    $script:failed++
  } else {
    Write-Output "$name`: ok"
  }
}

function Folder([string]$name) {
  $folder = Join-Path $work $name
  New-Item -ItemType Directory $folder | Out-Null
  Copy-Item (Join-Path $Bin 'rueckgabe.dll') $folder
  $folder
}

# C: the caller without a C runtime, built by the preset.
$c = Folder 'c'
Copy-Item (Join-Path $Bin 'hello_msvc.exe') $c
Expect 'c' "$abc`n" $c (Join-Path $c 'hello_msvc.exe') @()

# C# (scripts/windows-csharp.ps1) in each PowerShell of the DLL's bitness.
$cs = Folder 'csharp'
$env:PATH = "$cs;$env:PATH"
$units = ($abc.ToCharArray() | ForEach-Object { '{0:X4}' -f [int]$_ }) -join ' '
$script = Join-Path $PSScriptRoot 'windows-csharp.ps1'
$system = if ($Arch -eq 'x64') { 'System32' } else { 'SysWOW64' }
Expect 'csharp-powershell-5.1' $units $cs "$env:windir\$system\WindowsPowerShell\v1.0\powershell.exe" @('-NoProfile', '-File', $script, '-Framework')
if ($Arch -eq 'x64') {
  Expect 'csharp-pwsh' $units $cs (Get-Command pwsh).Source @('-NoProfile', '-File', $script)
}

# Python: the Python on PATH must be of the DLL's bitness.
$py = Folder 'python'
Copy-Item (Join-Path $source 'examples/python/rueckgabe.py') $py
$bits = & python -c 'import struct; print(struct.calcsize("P") * 8)'
if (($Arch -eq 'x86') -ne ($bits -eq '32')) { Write-Output "python: a $bits-bit Python for $Arch"; $failed++ }
$env:PYTHONIOENCODING = 'cp1252'
Expect 'python' "$abc`n" $py (Get-Command python).Source @('rueckgabe.py')

# Node: Node.js for Windows of the DLL's bitness and koffi, pinned.
$node = Folder 'node'
Copy-Item (Join-Path $source 'tests/node/package.json'), (Join-Path $source 'tests/node/package-lock.json') $node
Push-Location $node
& npm ci --ignore-scripts --force --os=win32 --no-audit --no-fund | Out-Null
$installed = $LASTEXITCODE
Pop-Location
if ($installed -ne 0) { Write-Output 'node: npm ci failed'; $failed++ } else {
  Copy-Item (Join-Path $source 'examples/node/rueckgabe.js'), (Join-Path $source 'examples/node/check.js') $node
  Expect 'node' "node: results exact`n" $node (Join-Path $node "node_modules/node-win-$Arch/bin/node.exe") @('check.js')
}

if ($failed -ne 0) { Write-Output "windows-callers: $failed failed"; exit 1 }
