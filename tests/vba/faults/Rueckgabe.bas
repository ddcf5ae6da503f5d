Attribute VB_Name = "Rueckgabe"
' Calls test from rueckgabe.dll. Its result is bytes: the text, the tag
' " DLL Rückgabewert " (the u-umlaut is the single byte &HFC) and one "#"
' for each byte of the text (the count held in 16 bits: 32,768 bytes and
' more get none, 65,537 get one, and so on).
'
' Which function to use:
' - Rueckgabewert(text), in VBA code: the exact result on every system code
'   page. The text goes to the DLL as bytes in the system's ANSI code page,
'   as VBA converts a String for a Declare, so the run counts those bytes
'   (a Japanese character is 2 bytes with 932, 3 with UTF-8) and a character
'   that code page lacks becomes a similar one or "?". The text part comes
'   back decoded with the same code page, the tag and the run as
'   Windows-1252, which they are: Windows-1252, 1251 (Cyrillic), 932
'   (Japanese) and UTF-8 (65001) systems all get " DLL Rückgabewert ".
' - RueckgabewertZelle(text), in worksheet formulas (=RueckgabewertZelle(A1)):
'   Rueckgabewert's result, or #VALUE! when it has more characters than the
'   32,767 a cell holds (with Windows-1252, a text of more than 16,374
'   characters), as Excel's own text functions do.
' - Rueckgabewert1252(text): the text converted to Windows-1252 (a character
'   outside it becomes a similar letter or "?") and the whole result read as
'   Windows-1252, on every system.
' - RueckgabewertBytes(bytes): the exact bytes, in and out, in a Byte array.
'   StrConv(text, vbFromUnicode) gives a String's bytes in the system's
'   code page.
' All four raise error 7, "Out of memory", when the DLL could not make its
' result. RueckgabeDemo prints Rueckgabewert("abc") in the Immediate window
' (Ctrl+G), and then in ASCII whether the DLL answered exactly, its size and
' the file that answered: a first call to try the setup. The Immediate window
' and MsgBox are not Unicode: on a system whose code page lacks the u-umlaut
' they show "Ruckgabewert" or "R?ckgabewert" although the String holds it.
' Code page 1258 (Vietnamese) holds a toned letter only as a letter and a
' separate tone mark: a precomposed one, as most keyboards type it, reaches
' the DLL as "?".
'
' Windows does not look for a Declare's DLL in the workbook's folder: call
' LoadRueckgabe once before the first call, or put the DLL of Office's
' bitness where Windows finds it.
Option Explicit

' Each Declare has a name of its own: the module compiles beside a Sub test().
' RueckgabeTestBytes takes the bytes and gives the result as pointers, so
' that VBA converts neither.
#If VBA7 Then
    Private Declare PtrSafe Function RueckgabeTestBytes Lib "rueckgabe.dll" Alias "test" (ByVal text As LongPtr) As LongPtr
    Private Declare PtrSafe Function LoadLibraryW Lib "kernel32" (ByVal path As LongPtr) As LongPtr
    Private Declare PtrSafe Function SysStringByteLen Lib "oleaut32" (ByVal bstr As LongPtr) As Long
    Private Declare PtrSafe Sub SysFreeString Lib "oleaut32" (ByVal bstr As LongPtr)
    Private Declare PtrSafe Sub RtlMoveMemory Lib "kernel32" (ByVal toAddress As LongPtr, ByVal fromAddress As LongPtr, ByVal byteCount As LongPtr)
    Private Declare PtrSafe Function WideCharToMultiByte Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal wide As LongPtr, ByVal wideCount As Long, ByVal bytes As LongPtr, ByVal byteCount As Long, ByVal defaultChar As LongPtr, ByVal usedDefault As LongPtr) As Long
    Private Declare PtrSafe Function MultiByteToWideChar Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal bytes As LongPtr, ByVal byteCount As Long, ByVal wide As LongPtr, ByVal wideCount As Long) As Long
    Private Declare PtrSafe Function GetCurrentProcess Lib "kernel32" () As LongPtr
    Private Declare PtrSafe Function IsWow64Process2 Lib "kernel32" (ByVal process As LongPtr, ByRef processMachine As Integer, ByRef windowsMachine As Integer) As Long
    Private Declare PtrSafe Function GetModuleHandleW Lib "kernel32" (ByVal moduleName As LongPtr) As LongPtr
    Private Declare PtrSafe Function GetModuleFileNameW Lib "kernel32" (ByVal handle As LongPtr, ByVal fileName As LongPtr, ByVal room As Long) As Long
#Else
    Private Declare Function RueckgabeTestBytes Lib "rueckgabe.dll" Alias "test" (ByVal text As Long) As Long
    Private Declare Function LoadLibraryW Lib "kernel32" (ByVal path As Long) As Long
    Private Declare Function SysStringByteLen Lib "oleaut32" (ByVal bstr As Long) As Long
    Private Declare Sub SysFreeString Lib "oleaut32" (ByVal bstr As Long)
    Private Declare Sub RtlMoveMemory Lib "kernel32" (ByVal toAddress As Long, ByVal fromAddress As Long, ByVal byteCount As Long)
    Private Declare Function WideCharToMultiByte Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal wide As Long, ByVal wideCount As Long, ByVal bytes As Long, ByVal byteCount As Long, ByVal defaultChar As Long, ByVal usedDefault As Long) As Long
    Private Declare Function MultiByteToWideChar Lib "kernel32" (ByVal codePage As Long, ByVal flags As Long, ByVal bytes As Long, ByVal byteCount As Long, ByVal wide As Long, ByVal wideCount As Long) As Long
    Private Declare Function GetModuleHandleW Lib "kernel32" (ByVal moduleName As Long) As Long
    Private Declare Function GetModuleFileNameW Lib "kernel32" (ByVal handle As Long, ByVal fileName As Long, ByVal room As Long) As Long
#End If

Private Const Windows1252 As Long = 1252
' CP_ACP: the system's ANSI code page, which VBA converts a Declare's String
' with.
Private Const SystemCodePage As Long = 0
' The DLL reads at most this many bytes of a text.
Private Const MostTextBytes As Long = 16777216
' The most characters a worksheet cell holds.
Private Const CellCharacters As Long = 32767
' Excel's #VALUE! (xlErrValue), which CVErr makes of it.
Private Const ValueError As Long = 2015
' IMAGE_FILE_MACHINE_ARM64, the machine IsWow64Process2 names for Windows
' on ARM, where 64-bit Office is an ARM64EC process.
Private Const Arm64Machine As Integer = &HAA64
' The name the Declares load the DLL by.
Private Const DllName As String = "rueckgabe.dll"
' The most characters of a path GetModuleFileNameW gives.
Private Const PathCharacters As Long = 32768
' What RueckgabeDemo shows of a right result of "abc": bytes outside ASCII
' as <hex>, so that any Immediate window shows it as it is.
Private Const ExpectedAbc As String = "abc DLL R<FC>ckgabewert ###"

' LoadRueckgabe folder loads x64\rueckgabe.dll or x86\rueckgabe.dll from the
' folder, as Office is 64- or 32-bit; the Declares above then find the loaded
' DLL. The folder: ThisWorkbook.Path in Excel, CurrentProject.Path in Access
' (from a Function that the AutoExec macro runs with RunCode), App.Path in VB6
' (32-bit: x86\ is enough). Raises error 5 for an empty folder (the path of a
' workbook never saved) and for a web address (the path of a workbook on
' OneDrive or SharePoint): pass a folder on this computer. Raises the Windows
' error as an HRESULT, with its cause: &H8007007E (126) when the file is not
' there, &H800700C1 (193) when it is not a DLL of Office's bitness.
' LoadRueckgabe folder, True in 64-bit Office on Windows on ARM loads the
' ARM64X DLL from arm64\ instead, which runs natively there; when it cannot
' be loaded, x64\ as without True, said in the Immediate window. True
' changes nothing on other machines. The x64 DLL under emulation stays the
' default until the ARM64X one has run on Windows on ARM itself.
' Returns the folder it loaded from: "x64", "x86" or "arm64". Says in the
' Immediate window when another rueckgabe.dll, loaded before (by another
' workbook, or from another folder), serves the calls instead.
Public Function LoadRueckgabe(ByVal folder As String, Optional ByVal tryArm64 As Boolean = False) As String
    Dim path As String
    Dim bitness As String
    Dim failure As Long
    Dim cause As String
    Dim armPath As String
    If Len(folder) = 0 Then
        Err.Raise 5, "LoadRueckgabe", "LoadRueckgabe needs the folder that holds x86 and x64. " & _
            "ThisWorkbook.Path is empty until the workbook is saved: save it first, beside those folders"
    End If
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
    LoadRueckgabe = "x64"
    If tryArm64 Then
        If NativeMachine() = Arm64Machine Then
            armPath = folder & "\arm64\rueckgabe.dll"
            If LoadLibraryW(StrPtr(armPath)) <> 0 Then
                LoadRueckgabe = "arm64"
                SayWhoServes armPath
                Exit Function
            End If
            Debug.Print "LoadRueckgabe: cannot load " & armPath & " (Windows error " & Err.LastDllError & "), loading x64 instead"
        End If
    End If
#Else
    path = folder & "\x86\rueckgabe.dll"
    bitness = "32-bit (x86)"
    LoadRueckgabe = "x86"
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
    SayWhoServes path
End Function

' A Declare finds its DLL by name, and Windows gives it the rueckgabe.dll
' loaded first in this process: when that is another file than path, which
' LoadRueckgabe just loaded, every call here goes to that one.
Private Sub SayWhoServes(ByVal path As String)
    If GetModuleHandleW(StrPtr(DllName)) <> GetModuleHandleW(StrPtr(path)) Then
        Debug.Print "LoadRueckgabe: another rueckgabe.dll was loaded first in this Office: " & ServingPath() & _
            ". The calls go to it, not to " & path & ". Close the workbook that loaded it, or restart Office."
    End If
End Sub

' The file of the rueckgabe.dll that the Declares call; empty when none is
' loaded.
Private Function ServingPath() As String
#If VBA7 Then
    Dim handle As LongPtr
#Else
    Dim handle As Long
#End If
    Dim fileName As String
    Dim length As Long
    handle = GetModuleHandleW(StrPtr(DllName))
    If handle <> 0 Then
        fileName = String$(PathCharacters, vbNullChar)
        length = GetModuleFileNameW(handle, StrPtr(fileName), PathCharacters)
        ServingPath = Left$(fileName, length)
    End If
End Function

#If Win64 Then
' The machine Windows runs natively, as IsWow64Process2 names it; 0 where
' Windows lacks the function (before Windows 10 1709, error 453), which no
' Windows on ARM that runs 64-bit Office is.
Private Function NativeMachine() As Integer
    Dim processMachine As Integer
    Dim machine As Integer
    On Error GoTo Missing
    If IsWow64Process2(GetCurrentProcess(), processMachine, machine) <> 0 Then NativeMachine = machine
Missing:
End Function
#End If

' Rueckgabewert("abc") = "abc DLL Rückgabewert ###" on every system.
' The text ends at its first ChrW(0), as the DLL reads it; the text part of
' the result is that text in the system's code page, the DLL's bytes up to
' the first 16 MiB of it.
Public Function Rueckgabewert(ByVal text As String) As String
    Dim bytes() As Byte
    Dim result() As Byte
    Dim textSize As Long
    If InStr(text, vbNullChar) > 0 Then text = Left$(text, InStr(text, vbNullChar) - 1)
    bytes = Encoded(text, SystemCodePage)
    textSize = BytesIn(bytes)
    If textSize > MostTextBytes Then textSize = MostTextBytes
    result = RueckgabewertBytes(bytes)
    Rueckgabewert = Decoded(result, 0, textSize, SystemCodePage) & _
        Decoded(result, textSize, UBound(result) + 1 - textSize, Windows1252)
End Function

' =RueckgabewertZelle(A1) in a worksheet: Rueckgabewert's result, or #VALUE!
' when a cell cannot hold it. VBA code that wants longer results calls
' Rueckgabewert.
Public Function RueckgabewertZelle(ByVal text As String) As Variant
    Dim result As String
    result = Rueckgabewert(text)
    If Len(result) > CellCharacters Then
        RueckgabewertZelle = CVErr(ValueError)
    Else
        RueckgabewertZelle = result
    End If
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
    bytes = Encoded(text, Windows1252)
    result = RueckgabewertBytes(bytes)
    Rueckgabewert1252 = Decoded(result, 0, UBound(result) + 1, Windows1252)
End Function

' The text's bytes in the code page, converted as VBA converts a Declare's
' String: no flags, so a character the code page lacks becomes its best fit
' or the code page's default character. None for an empty text.
Private Function Encoded(ByVal text As String, ByVal codePage As Long) As Byte()
    Dim bytes() As Byte
    Dim byteSize As Long
    If Len(text) > 0 Then
        byteSize = WideCharToMultiByte(codePage, 0, StrPtr(text), Len(text), 0, 0, 0, 0)
        ReDim bytes(0 To byteSize - 1)
        WideCharToMultiByte codePage, 0, StrPtr(text), Len(text), VarPtr(bytes(0)), byteSize, 0, 0
    End If
    Encoded = bytes
End Function

' The byteCount bytes from bytes(first) on as text in the code page.
Private Function Decoded(ByRef bytes() As Byte, ByVal first As Long, ByVal byteCount As Long, ByVal codePage As Long) As String
    Dim charCount As Long
    Dim text As String
    If byteCount > 0 Then
        charCount = MultiByteToWideChar(codePage, 0, VarPtr(bytes(first)), byteCount, 0, 0)
        text = String$(charCount, vbNullChar)
        MultiByteToWideChar codePage, 0, VarPtr(bytes(first)), byteCount, StrPtr(text), charCount
    End If
    Decoded = text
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

' Prints Rueckgabewert("abc") in the Immediate window, then a verdict in
' ASCII, which every Immediate window shows as it is: whether the DLL
' answered exactly, the result's size and the file that answered. A first
' call to try the setup, after LoadRueckgabe.
Public Sub RueckgabeDemo()
    Dim text() As Byte
    Dim result() As Byte
    Dim shown As String
    Dim at As Long
    On Error GoTo Failed
    Debug.Print Rueckgabewert("abc")
    text = StrConv("abc", vbFromUnicode)
    result = RueckgabewertBytes(text)
    For at = 0 To UBound(result)
        If result(at) >= 32 And result(at) < 127 Then
            shown = shown & ChrW(result(at))
        Else
            shown = shown & "<" & Right$("0" & Hex$(result(at)), 2) & ">"
        End If
    Next
    If shown = ExpectedAbc Then
        Debug.Print "RueckgabeDemo: OK, the DLL answered exactly: " & UBound(result) + 1 & " bytes, " & shown & _
            " (<FC> is the u-umlaut), from " & ServingPath()
    Else
        Debug.Print "RueckgabeDemo: WRONG, the DLL answered " & UBound(result) + 1 & " bytes, " & shown & _
            ", not " & ExpectedAbc & ", from " & ServingPath()
    End If
    Exit Sub
Failed:
    Debug.Print "RueckgabeDemo: error " & Err.Number & " (" & LCase$(Hex$(Err.Number)) & "): " & Err.Description
End Sub
