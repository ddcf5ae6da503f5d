# The C# of docs/calling.md, compiled by this PowerShell's Add-Type: its
# declarations in a class, its lines in a method that returns the text.
# Prints the text as UTF-16 code units in hex, so that no console encoding
# stands between. rueckgabe.dll is found in the current folder.
# -Framework: for Windows PowerShell 5.1, whose .NET Framework knows code
# page 1252 without the provider line, and has no such provider.
# usage: scripts/windows-csharp.ps1 [-Framework]
param([switch]$Framework)
$ErrorActionPreference = 'Stop'
$doc = Get-Content -Raw (Join-Path (Split-Path -Parent $PSScriptRoot) 'docs/calling.md')
if ($doc -notmatch '(?s)## C#.*?```csharp\r?\n(.*?)```') { Write-Error 'no C# code in docs/calling.md' }
$declarations = @()
$body = @()
foreach ($line in ($Matches[1] -split '\r?\n')) {
  if ($line -match '^\[DllImport|^static extern') { $declarations += $line }
  elseif (-not ($Framework -and $line -match 'RegisterProvider')) { $body += $line }
}
$code = @(
  'using System; using System.Runtime.InteropServices; using System.Text;'
  'public static class DocCaller {'
  $declarations
  'public static string Run() {'
  $body
  'return text;'
  '}'
  '}'
) -join "`n"
Add-Type -TypeDefinition $code
[Console]::Out.Write((([DocCaller]::Run()).ToCharArray() | ForEach-Object { '{0:X4}' -f [int]$_ }) -join ' ')
