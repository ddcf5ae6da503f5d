# VBA in real Excel: installs Office of BITS bits with the runner's package
# manager (Chocolatey; about 5 minutes), allows access to the VBA project
# object model (which unactivated Office needs for the imports), imports the
# shipped module and tests/ci/excel/RueckgabeCases.bas into a new workbook
# through Excel's COM object model, and runs the cases against KIT, a folder
# with x86\rueckgabe.dll and x64\rueckgabe.dll as the VBA kit has them.
# The system's code page must be 1252, as the cases assume.
# usage: scripts/windows-office.ps1 -Bits 32|64 -Kit FOLDER
param(
  [Parameter(Mandatory)][ValidateSet('32', '64')][string]$Bits,
  [Parameter(Mandatory)][string]$Kit
)
$ErrorActionPreference = 'Stop'
$source = Split-Path -Parent $PSScriptRoot
$Kit = (Resolve-Path $Kit).Path

$page = (Get-ItemProperty 'HKLM:\SYSTEM\CurrentControlSet\Control\Nls\CodePage').ACP
if ($page -ne '1252') { Write-Output "windows-office: the system's code page is $page, not 1252"; exit 1 }

$options = "/exclude:Access Groove Lync OneDrive OneNote Outlook PowerPoint Publisher Teams Word"
if ($Bits -eq '64') { $options += ' /64bit' }
& choco install office365business -y --no-progress --params="'$options'"
if ($LASTEXITCODE -ne 0) { Write-Output 'windows-office: Office did not install'; exit 1 }

$security = 'HKCU:\Software\Microsoft\Office\16.0\Excel\Security'
New-Item -Path $security -Force | Out-Null
Set-ItemProperty -Path $security -Name AccessVBOM -Value 1 -Type DWord

$excel = New-Object -ComObject Excel.Application
try {
  $excel.DisplayAlerts = $false
  $book = $excel.Workbooks.Add()
  foreach ($module in @('examples/vba/Rueckgabe.bas', 'tests/ci/excel/RueckgabeCases.bas')) {
    $null = $book.VBProject.VBComponents.Import((Join-Path $source $module))
  }
  $said = $excel.Run('RueckgabeCases.RunCases', $Kit)
  Write-Output "Excel ($Bits-bit): $said"
  $book.Close($false)
} finally {
  $excel.Quit()
  [void][Runtime.InteropServices.Marshal]::ReleaseComObject($excel)
}
if ($said -notmatch '^passed [0-9]+$') { exit 1 }
