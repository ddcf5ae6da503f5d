# Windows' own signature check of a signed copy of the build's DLL: a test
# root and a code-signing certificate it issues, made here; the copy signed
# with it. Before the root is trusted Get-AuthenticodeSignature must not
# call the copy Valid, after it must, with our signer; a copy changed by one
# byte must not be Valid; the signed copy must still give hello_msvc.exe its
# result. The root is taken out of the store again at the end.
# usage: scripts/windows-signature.ps1 -Bin BUILD/bin
param([Parameter(Mandatory)][string]$Bin)
$ErrorActionPreference = 'Stop'
$Bin = (Resolve-Path $Bin).Path
$work = Join-Path ([IO.Path]::GetTempPath()) 'rueckgabe-signature'
Remove-Item -Recurse -Force $work -ErrorAction SilentlyContinue
New-Item -ItemType Directory $work | Out-Null
$failed = 0
function Check([bool]$holds, [string]$what) {
  if ($holds) { Write-Output "signature: $what" } else { Write-Output "signature: FAILED: $what"; $script:failed++ }
}

$root = New-SelfSignedCertificate -Type Custom -Subject 'CN=rueckgabe test root' -KeyUsage CertSign, CRLSign, DigitalSignature `
  -TextExtension @('2.5.29.19={critical}{text}ca=true') -CertStoreLocation Cert:\CurrentUser\My -NotAfter (Get-Date).AddDays(2)
$signer = New-SelfSignedCertificate -Type CodeSigningCert -Subject 'CN=rueckgabe test signer' -Signer $root `
  -CertStoreLocation Cert:\CurrentUser\My -NotAfter (Get-Date).AddDays(1)
$signed = Join-Path $work 'signed'
New-Item -ItemType Directory $signed | Out-Null
Copy-Item (Join-Path $Bin 'rueckgabe.dll'), (Join-Path $Bin 'hello_msvc.exe') $signed
$dll = Join-Path $signed 'rueckgabe.dll'
$null = Set-AuthenticodeSignature -FilePath $dll -Certificate $signer -HashAlgorithm SHA256

$status = (Get-AuthenticodeSignature $dll).Status
Check ($status -ne 'Valid') "before the root is trusted: $status"
# The machine's store: adding to the user's Root store asks in a dialog.
$cer = Join-Path $work 'root.cer'
$null = Export-Certificate -Cert $root -FilePath $cer
$null = Import-Certificate -FilePath $cer -CertStoreLocation Cert:\LocalMachine\Root
try {
  $signature = Get-AuthenticodeSignature $dll
  Check ($signature.Status -eq 'Valid' -and $signature.SignerCertificate.Thumbprint -eq $signer.Thumbprint) `
    "trusted: $($signature.Status), signer $($signature.SignerCertificate.Subject)"
  $changed = Join-Path $work 'changed.dll'
  $bytes = [IO.File]::ReadAllBytes($dll)
  # A byte of the code, well inside the image and before the signature.
  $bytes[0x400] = $bytes[0x400] -bxor 0xFF
  [IO.File]::WriteAllBytes($changed, $bytes)
  $status = (Get-AuthenticodeSignature $changed).Status
  Check ($status -ne 'Valid') "one byte changed: $status"

  $out = Join-Path $work 'hello.out'
  $process = Start-Process -FilePath (Join-Path $signed 'hello_msvc.exe') -WorkingDirectory $signed -RedirectStandardOutput $out `
    -NoNewWindow -Wait -PassThru
  $got = [Text.Encoding]::Latin1.GetString([IO.File]::ReadAllBytes($out))
  Check ($process.ExitCode -eq 0 -and $got -eq "abc DLL R$([char]0xFC)ckgabewert ###`n") "the signed DLL's result: $got"
} finally {
  Get-ChildItem Cert:\LocalMachine\Root | Where-Object Thumbprint -EQ $root.Thumbprint | Remove-Item
  Remove-Item "Cert:\CurrentUser\My\$($signer.Thumbprint)", "Cert:\CurrentUser\My\$($root.Thumbprint)"
}
if ($failed -ne 0) { exit 1 }
