Attribute VB_Name = "Rueckgabe"
' Calls test from rueckgabe.dll. VBA passes the String in the ANSI code page
' and turns the returned byte string back into a String the same way, so the
' tag's u-umlaut (the byte &HFC) arrives as "ü" on a Western system.
' Use the 32-bit DLL with 32-bit Office and the 64-bit DLL with 64-bit
' Office; give the full path after Lib if the DLL is not on the search path.
Option Explicit

#If VBA7 Then
    Private Declare PtrSafe Function test Lib "rueckgabe.dll" (ByVal text As String) As String
#Else
    Private Declare Function test Lib "rueckgabe.dll" (ByVal text As String) As String
#End If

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
