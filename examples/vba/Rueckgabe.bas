Attribute VB_Name = "Rueckgabe"
' Calls test from rueckgabe.dll. Its result is bytes: the text, the tag
' " DLL Rückgabewert " (the u-umlaut is the single byte &HFC) and one "#"
' for each byte of the text.
'
' Which function to use:
' - Rueckgabewert(text), in VBA code and in worksheet formulas, on systems
'   whose ANSI code page is Windows-1252 (Western European). VBA converts a
'   Declare'd function's String with that code page on the way in, and the
'   result back with it on the way out. With another code page the tag's
'   &HFC becomes another character: the soft sign ChrW(&H44C) with 1251
'   (Cyrillic); with 932 (Japanese) it and the "c" after it become one
'   character.
' - Rueckgabewert1252(text): the result Rueckgabewert gives on a Western
'   system, on every system, also in formulas. The text is converted as
'   Windows-1252: a character outside it becomes a similar letter or "?".
' - RueckgabewertBytes(bytes): the exact bytes, in and out, for text in any
'   code page. StrConv(text, vbFromUnicode) gives a String's bytes in the
'   system's code page, StrConv(bytes, vbUnicode) a String from them.
'
' Windows does not look for a Declare's DLL in the workbook's folder: call
' LoadRueckgabe once before the first call, or put the DLL of Office's
' bitness where Windows finds it.
Option Explicit

' Each Declare has a name of its own: the module compiles beside a Sub test().
' RueckgabeTestBytes takes the bytes and gives the result as pointers, so
' that VBA converts neither.
#If VBA7 Then
    Private Declare PtrSafe Function RueckgabeTest Lib "rueckgabe.dll" Alias "test" (ByVal text As String) As String
    Private Declare PtrSafe Function RueckgabeTestBytes Lib "rueckgabe.dll" Alias "test" (ByVal text As LongPtr) As LongPtr
    Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" (ByVal path As LongPtr) As LongPtr
    Private Declare PtrSafe Function SysStringByteLen Lib "oleaut32" (ByVal bstr As LongPtr) As Long
    Private Declare PtrSafe Sub SysFreeString Lib "oleaut32" (ByVal bstr As LongPtr)
    Private Declare PtrSafe Sub RtlMoveMemory Lib "kernel32" (ByVal toAddress As LongPtr, ByVal fromAddress As LongPtr, ByVal byteCount As LongPtr)
    Private Declare PtrSafe Function WideCharToMultiByte Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal wide As LongPtr, ByVal wideCount As Long, ByVal bytes As LongPtr, ByVal byteCount As Long, ByVal defaultChar As LongPtr, ByVal usedDefault As LongPtr) As Long
    Private Declare PtrSafe Function MultiByteToWideChar Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal bytes As LongPtr, ByVal byteCount As Long, ByVal wide As LongPtr, ByVal wideCount As Long) As Long
#Else
    Private Declare Function RueckgabeTest Lib "rueckgabe.dll" Alias "test" (ByVal text As String) As String
    Private Declare Function RueckgabeTestBytes Lib "rueckgabe.dll" Alias "test" (ByVal text As Long) As Long
    Private Declare Function LoadLibraryW Lib "kernel32" (ByVal path As Long) As Long
    Private Declare Function SysStringByteLen Lib "oleaut32" (ByVal bstr As Long) As Long
    Private Declare Sub SysFreeString Lib "oleaut32" (ByVal bstr As Long)
    Private Declare Sub RtlMoveMemory Lib "kernel32" (ByVal toAddress As Long, ByVal fromAddress As Long, ByVal byteCount As Long)
    Private Declare Function WideCharToMultiByte Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal wide As Long, ByVal wideCount As Long, ByVal bytes As Long, ByVal byteCount As Long, ByVal defaultChar As Long, ByVal usedDefault As Long) As Long
    Private Declare Function MultiByteToWideChar Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal bytes As Long, ByVal byteCount As Long, ByVal wide As Long, ByVal wideCount As Long) As Long
#End If

Private Const Windows1252 As Long = 1252

' LoadRueckgabe folder loads x64\rueckgabe.dll or x86\rueckgabe.dll from the
' folder, as Office is 64- or 32-bit; the Declares above then find the loaded
' DLL. The folder: ThisWorkbook.Path in Excel, CurrentProject.Path in Access
' (from a Function that the AutoExec macro runs with RunCode), App.Path in VB6
' (32-bit: x86\ is enough). A workbook on OneDrive or SharePoint has a web
' address as its path, which is refused: pass a folder on this computer.
' Raises the Windows error as an HRESULT, with its cause: &H8007007E (126)
' when the file is not there, &H800700C1 (193) when it is not a DLL of
' Office's bitness.
Public Sub LoadRueckgabe(ByVal folder As String)
    Dim path As String
    Dim bitness As String
    Dim failure As Long
    Dim cause As String
    If LCase$(Left$(folder, 7)) = "http://" Or LCase$(Left$(folder, 8)) = "https://" Then
        Err.Raise 5, "LoadRueckgabe", "LoadRueckgabe needs a folder on this computer, not the web address " & _
            folder & ", the path of a workbook on OneDrive or SharePoint. Copy the folders x86 and x64 " & _
            "with their rueckgabe.dll to a local folder and pass that one, e.g. " & _
            "LoadRueckgabe Environ(""LOCALAPPDATA"") & ""\rueckgabe"""
    End If
    If Right$(folder, 1) = "\" Then folder = Left$(folder, Len(folder) - 1)
#If Win64 Then
    path = folder & "\x64\rueckgabe.dll"
    bitness = "64-bit (x64)"
#Else
    path = folder & "\x86\rueckgabe.dll"
    bitness = "32-bit (x86)"
#End If
    If LoadLibraryW(StrPtr(path)) = 0 Then
        failure = Err.LastDllError
        Select Case failure
        Case 126
            cause = ": the file is not there"
        Case 193
            cause = ": it is not a " & bitness & " DLL, which this " & bitness & " Office needs"
        End Select
        Err.Raise &H80070000 Or failure, "LoadRueckgabe", _
            "Cannot load " & path & " (Windows error " & failure & ")" & cause
    End If
End Sub

' Rueckgabewert("abc") = "abc DLL Rückgabewert ###" on a Western system.
' Worksheets call this public wrapper, =Rueckgabewert(A1), never a Declare'd
' function itself: a formula that calls one directly gets no ANSI conversion
' of its String argument, while this wrapper's call from VBA code does.
' Raises error 7, "Out of memory", when the DLL could not make its result,
' which is never empty otherwise.
Public Function Rueckgabewert(ByVal text As String) As String
    Dim result As String
    result = RueckgabeTest(text)
    If Len(result) = 0 Then Err.Raise 7, "Rueckgabewert"
    Rueckgabewert = result
End Function

' RueckgabewertBytes(bytes) gives the result's bytes as the DLL made them:
' the bytes up to the first zero byte (all of them when there is none), the
' tag, one "#" for each. An empty or undimensioned array gives the tag alone.
' Raises error 7, "Out of memory", when the DLL could not make its result.
Public Function RueckgabewertBytes(ByRef bytes() As Byte) As Byte()
#If VBA7 Then
    Dim result As LongPtr
#Else
    Dim result As Long
#End If
    Dim textSize As Long
    Dim buffer() As Byte
    Dim answer() As Byte
    Dim resultSize As Long
    Dim errorNumber As Long
    Dim errorText As String
    textSize = BytesIn(bytes)
    ' One byte longer than the text: the zero that ends it for the DLL.
    ReDim buffer(0 To textSize)
    If textSize > 0 Then RtlMoveMemory VarPtr(buffer(0)), VarPtr(bytes(LBound(bytes))), textSize
    result = RueckgabeTestBytes(VarPtr(buffer(0)))
    If result = 0 Then Err.Raise 7, "RueckgabewertBytes"
    resultSize = SysStringByteLen(result)
    ' The result is freed on every way out, also when VBA has no storage for
    ' the copy.
    On Error GoTo Release
    ReDim answer(0 To resultSize - 1)
    RtlMoveMemory VarPtr(answer(0)), result, resultSize
    On Error GoTo 0
    SysFreeString result
    RueckgabewertBytes = answer
    Exit Function
Release:
    errorNumber = Err.Number
    errorText = Err.Description
    SysFreeString result
    Err.Raise errorNumber, "RueckgabewertBytes", errorText
End Function

' Rueckgabewert1252("abc") = "abc DLL Rückgabewert ###" on every system.
' Raises error 7, "Out of memory", when the DLL could not make its result.
Public Function Rueckgabewert1252(ByVal text As String) As String
    Dim bytes() As Byte
    Dim result() As Byte
    Dim byteSize As Long
    Dim charCount As Long
    Dim decoded As String
    If Len(text) > 0 Then
        byteSize = WideCharToMultiByte(Windows1252, 0, StrPtr(text), Len(text), 0, 0, 0, 0)
        ReDim bytes(0 To byteSize - 1)
        WideCharToMultiByte Windows1252, 0, StrPtr(text), Len(text), VarPtr(bytes(0)), byteSize, 0, 0
    End If
    result = RueckgabewertBytes(bytes)
    charCount = MultiByteToWideChar(Windows1252, 0, VarPtr(result(0)), UBound(result) + 1, 0, 0)
    decoded = String$(charCount, vbNullChar)
    MultiByteToWideChar Windows1252, 0, VarPtr(result(0)), UBound(result) + 1, StrPtr(decoded), charCount
    Rueckgabewert1252 = decoded
End Function

' The number of bytes in an array; 0 for one never dimensioned, whose bounds
' VBA refuses with error 9.
Private Function BytesIn(ByRef bytes() As Byte) As Long
    On Error GoTo Undimensioned
    BytesIn = UBound(bytes) - LBound(bytes) + 1
    Exit Function
Undimensioned:
    BytesIn = 0
End Function

Public Sub RueckgabeDemo()
    Debug.Print Rueckgabewert("abc")
End Sub
