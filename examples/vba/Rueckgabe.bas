Attribute VB_Name = "Rueckgabe"
' Calls test from rueckgabe.dll. VBA passes the String in the ANSI code page
' and turns the returned byte string back into a String the same way, so the
' tag's u-umlaut (the byte &HFC) arrives as "ü" on a Western system.
' Windows does not look for a Declare's DLL in the workbook's folder: call
' LoadRueckgabe once before the first call, or put the DLL of Office's
' bitness where Windows finds it.
Option Explicit

#If VBA7 Then
    Private Declare PtrSafe Function test Lib "rueckgabe.dll" (ByVal text As String) As String
    Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" (ByVal path As LongPtr) As LongPtr
#Else
    Private Declare Function test Lib "rueckgabe.dll" (ByVal text As String) As String
    Private Declare Function LoadLibraryW Lib "kernel32" (ByVal path As Long) As Long
#End If

' LoadRueckgabe ThisWorkbook.Path loads x64\rueckgabe.dll or x86\rueckgabe.dll
' from beside the workbook, as Office is 64- or 32-bit; the Declare above then
' finds the loaded DLL. Raises the Windows error as an HRESULT: &H8007007E
' (126) when the file is not there, &H800700C1 (193) when it is not a DLL of
' Office's bitness.
Public Sub LoadRueckgabe(ByVal folder As String)
    Dim path As String
    Dim failure As Long
#If Win64 Then
    path = folder & "\x64\rueckgabe.dll"
#Else
    path = folder & "\x86\rueckgabe.dll"
#End If
    If LoadLibraryW(StrPtr(path)) = 0 Then
        failure = Err.LastDllError
        Err.Raise &H80070000 Or failure, "LoadRueckgabe", _
            "Cannot load " & path & " (Windows error " & failure & ")"
    End If
End Sub

' Rueckgabewert("abc") = "abc DLL Rückgabewert ###"
' Worksheets call this public wrapper, =Rueckgabewert(A1), never a Declare'd
' function itself: a formula that calls one directly gets no ANSI conversion
' of its String argument, while this wrapper's call from VBA code does.
Public Function Rueckgabewert(ByVal text As String) As String
    Rueckgabewert = test(text)
End Function

Public Sub RueckgabeDemo()
    Debug.Print Rueckgabewert("abc")
End Sub
