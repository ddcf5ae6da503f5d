Attribute VB_Name = "RueckgabeCases"
' The shipped module's cases of code page 1252 that vba_run runs under Wine
' (values in tests/vba/vba_run.cpp), run by Excel itself through COM
' (scripts/windows-office.ps1): "passed N", or each failure on a line.
Option Explicit

Private failures As String
Private passed As Long

Private Sub Verdict(ByVal holds As Boolean, ByVal what As String)
    If holds Then
        passed = passed + 1
    Else
        failures = failures & what & vbLf
    End If
End Sub

' The DLL's answer to a text of `bytes` bytes: the tag and the run counted
' in 16 bits.
Private Function Answer(ByVal part As String, ByVal bytes As Long) As String
    Dim run As Long
    run = bytes And &HFFFF&
    If run >= &H8000& Then run = 0
    Answer = part & " DLL R" & ChrW(&HFC) & "ckgabewert " & String(run, "#")
End Function

Private Sub Check(ByVal name As String, ByVal text As String, ByVal part As String, ByVal bytes As Long)
    Dim want As String, got As String, cell As Variant
    want = Answer(part, bytes)
    got = Rueckgabewert(text)
    Verdict got = want, "Rueckgabewert(" & name & ") gives " & got
    cell = RueckgabewertZelle(text)
    Verdict VarType(cell) = vbString, "RueckgabewertZelle(" & name & ") gives no String"
    If VarType(cell) = vbString Then Verdict cell = want, "RueckgabewertZelle(" & name & ") gives " & cell
End Sub

Public Function RunCases(ByVal kit As String) As String
    Dim folder As String, cologne As String, cell As Variant
    passed = 0
    failures = ""
    folder = LoadRueckgabe(kit)
#If Win64 Then
    Verdict folder = "x64", "LoadRueckgabe took " & folder & ", not x64"
#Else
    Verdict folder = "x86", "LoadRueckgabe took " & folder & ", not x86"
#End If
    cologne = "Gr" & ChrW(&HFC) & ChrW(&HDF) & "e aus K" & ChrW(&HF6) & "ln"
    Check "Gruesse aus Koeln", cologne, cologne, 14
    Check "abc", "abc", "abc", 3
    Check "one letter", "x", "x", 1
    Check "an empty text", "", "", 0
    Check "a text with a zero inside", "ab" & vbNullChar & "cd", "ab", 2
    Check "a zero before ten letters", "ab" & vbNullChar & "cdefghijkl", "ab", 2
    Check "a zero before thirty letters", "ab" & vbNullChar & "cdefghijklmnopqrstuvwxyzabcdef", "ab", 2
    Verdict Rueckgabewert1252(cologne) = Answer(cologne, 14), "Rueckgabewert1252 gives " & Rueckgabewert1252(cologne)
    ' A cell holds 32,767 characters: one more is #VALUE!.
    cell = RueckgabewertZelle(String(16374, "a"))
    Verdict VarType(cell) = vbString, "RueckgabewertZelle of 16374 letters: no String"
    If VarType(cell) = vbString Then Verdict Len(cell) = 32766, "RueckgabewertZelle of 16374 letters: " & Len(cell) & " characters"
    cell = RueckgabewertZelle(String(16375, "a"))
    Verdict IsError(cell), "RueckgabewertZelle of 16375 letters: not #VALUE!"
    If IsError(cell) Then Verdict cell = CVErr(xlErrValue), "RueckgabewertZelle of 16375 letters: not #VALUE!"
    If failures = "" Then
        RunCases = "passed " & passed
    Else
        RunCases = failures
    End If
End Function
