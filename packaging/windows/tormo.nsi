; The per-user installer of the Windows station: tormo.exe and the operator guide into
; %LOCALAPPDATA%\Programs\Tormo, a Start-menu shortcut, an optional shortcut that starts Tormo at
; logon, and an uninstaller that can also remove the web view's data (%LOCALAPPDATA%\Tormo).
; No administrator rights anywhere. Built by scripts/release.sh:
;   makensis -DVERSION=x.y.z -DSTAGE=<folder with the files> -DOUTFILE=<installer> tormo.nsi
; Unattended: setup.exe /S [/STARTATLOGON]; uninstall.exe /S [/REMOVEDATA].
; A 64-bit installer for a 64-bit program (and Wine without 32-bit support runs it).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Tormo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tormo"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tormo"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Tormo cashier station setup"
VIAddVersionKey /LANG=1033 "CompanyName" "Mirelo"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Mirelo"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tormo.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Tormo" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\tormo.exe"
  File "${STAGE}\operator-guide.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tormo.lnk" "$INSTDIR\tormo.exe" "" "$INSTDIR\tormo.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Mirelo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tormo.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Start at logon" SecLogon
  CreateShortcut "$SMSTARTUP\Tormo.lnk" "$INSTDIR\tormo.exe" "" "$INSTDIR\tormo.exe" 0
SectionEnd

Section "un.Tormo" UnMain
  SectionIn RO
  Delete "$SMPROGRAMS\Tormo.lnk"
  Delete "$SMSTARTUP\Tormo.lnk"
  Delete "$INSTDIR\tormo.exe"
  Delete "$INSTDIR\operator-guide.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; The window's cookies, stored settings and cache, and the log.
Section /o "un.Remove the web view's data" UnData
  RMDir /r "$LOCALAPPDATA\Tormo"
SectionEnd

Function .onInit
  SetShellVarContext current
  ; Unattended installs choose the logon shortcut on the command line.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/STARTATLOGON" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecLogon} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVEDATA" $R1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnData} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
